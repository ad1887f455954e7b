#include "json_string.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "per_thread.h"
#include "plain_bytes.h"

namespace bootrom_classify {

namespace {

using Json = nlohmann::json;

// Escapes through the serializer into the string given, reusing one serializer and one
// string value (PerThread keeps them).
class JsonStrings {
 public:
  void append(std::string& out, std::string_view text) {
    target->out = &out;
    std::string& copy = value.get_ref<std::string&>();
    copy.assign(text);
    serializer.dump(value, false, false, 0);
    // A copy of a huge line is not kept for the rest of the run: every worker thread
    // would hold one.
    if (copy.capacity() > kKeptCopyBytes) std::string().swap(copy);
  }

 private:
  static constexpr std::size_t kKeptCopyBytes = 1 << 20;

  struct Target : nlohmann::detail::output_adapter_protocol<char> {
    std::string* out = nullptr;
    void write_character(char c) override { out->push_back(c); }
    void write_characters(const char* s, std::size_t length) override { out->append(s, length); }
  };

  std::shared_ptr<Target> target = std::make_shared<Target>();
  Json value = std::string();
  nlohmann::detail::serializer<Json> serializer{target, ' ', Json::error_handler_t::replace};
};

// The C1 controls in what the serializer wrote into out[from...], as \u0080 ... \u009f:
// as valid and as exact, and no terminal that shows the JSON acts on them. In what the
// serializer wrote, the byte C2 can only lead a C1 control or another character of
// U+00A0 to U+00BF.
void escapeJsonC1Controls(std::string& out, std::size_t from) {
  static const char hex[] = "0123456789abcdef";
  const std::size_t first = out.find('\xc2', from);
  if (first == std::string::npos) return;
  std::string tail;
  tail.reserve(out.size() - first + 16);
  for (std::size_t at = first; at < out.size(); ++at) {
    const auto next = at + 1 < out.size() ? static_cast<unsigned char>(out[at + 1]) : 0;
    if (out[at] == '\xc2' && next >= 0x80 && next < 0xa0) {
      tail += "\\u00";
      tail += hex[next >> 4];
      tail += hex[next & 15];
      ++at;
    } else {
      tail += out[at];
    }
  }
  out.resize(first);
  out += tail;
}

// What the serializer writes as it stands, by byte: printable ASCII (DEL too) other than
// the quote and the backslash. A table, so that the scan of a record's strings, which
// JSON Lines does for every one, is a load and a test a byte.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
  }
  bool operator()(char c) const { return plain[static_cast<unsigned char>(c)]; }
};
constexpr PlainBytes kPlain;

bool ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// An ASCII byte that is not plain, as the serializer escapes it.
void appendAsciiEscape(std::string& out, char c) {
  static const char hex[] = "0123456789abcdef";
  out += '\\';
  switch (c) {
    case '"':
    case '\\':
      out += c;
      return;
    case '\b':
      out += 'b';
      return;
    case '\f':
      out += 'f';
      return;
    case '\n':
      out += 'n';
      return;
    case '\r':
      out += 'r';
      return;
    case '\t':
      out += 't';
      return;
    default:
      out += "u00";
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 15];
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  const auto firstToEscape = text.begin() + plainPrefix(text, '"', true);
  if (firstToEscape == text.end()) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return;
  }
  if (std::all_of(firstToEscape, text.end(), ascii)) {
    // Escapes, but no byte that might not be UTF-8: written here, as the serializer would.
    out += '"';
    out.append(text.begin(), firstToEscape);
    for (auto at = firstToEscape; at != text.end(); ++at) {
      if (kPlain(*at)) {
        out += *at;
      } else {
        appendAsciiEscape(out, *at);
      }
    }
    out += '"';
    return;
  }
  using zib::telvik::quon::PerThread;
  PerThread<JsonStrings>::Slot& slot = PerThread<JsonStrings>::mine();
  const std::lock_guard<std::mutex> lock(slot.mutex);
  const std::size_t from = out.size();
  slot.value.append(out, text);
  escapeJsonC1Controls(out, from);
}

}  // namespace bootrom_classify
