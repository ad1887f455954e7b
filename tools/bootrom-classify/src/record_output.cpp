/*
 * Turns parsed records and counts into readable text or JSON Lines, appended to a string that the
 * caller owns. A JSON record is written key by key, its strings going through a serializer kept
 * per thread, while a block of counts builds a JSON object and dumps it. Both ways use the
 * replacing error handler, so a bad byte comes out the same in either. Counts are gathered with
 * add, joined with += and written in the order of Bootrom::messagePatterns.
 */
#include "record_output.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bootrom.h"
#include "per_thread.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::PerThread;

namespace {

using Json = nlohmann::ordered_json;

const auto typeName = &Bootrom::typeName;

// Appends `text` in double quotes; runs of bytes that need no escape go in at once.
void appendQuoted(std::string& out, const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
  };
  out += '"';
  // Each round copies the plain run up to the next byte that needs an escape, then writes that
  // escape and goes on behind it. For a"b that is a, then \" and then b.
  for (auto at = text.begin(); at != text.end();) {
    const auto run = std::find_if_not(at, text.end(), plain);
    out.append(at, run);
    if (run == text.end()) break;
    const char c = *run;
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
    at = run + 1;
  }
  out += '"';
}

void appendNumber(std::string& out, std::uint64_t number) {
  // The largest 64-bit number has 20 digits, so to_chars cannot run out of room and its error code
  // needs no look.
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}

void appendJson(std::string& out, const Json& object) {
  // The indent of -1 keeps the object on one line, as JSON Lines needs, and false lets valid UTF-8
  // through unescaped. Without the replacing handler, dump would throw on bytes that are not
  // UTF-8.
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

// Writes JSON strings through nlohmann-json's own serializer, so that they are escaped,
// and bytes that are not UTF-8 replaced, exactly as dump() does for a whole object, but
// without building an object per record: each thread reuses one serializer and one
// string value (PerThread keeps them).
class JsonStrings {
 public:
  void append(std::string& out, std::string_view text) {
    // Printable ASCII other than the quote and the backslash is written as it stands
    // (the serializer's own rule, taken here without decoding byte by byte).
    const auto plain = [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      // Unlike the text format's rule, this one lets 0x7f through, because the serializer escapes
      // it only when asked for pure ASCII.
      return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    };
    if (std::all_of(text.begin(), text.end(), plain)) {
      out += '"';
      out += text;
      out += '"';
      return;
    }
    // The serializer holds on to one adapter for its whole life, so the output is switched by
    // pointing that adapter at this call's string. This has to come before dump, or the text would
    // go to the string of an earlier call.
    target->out = &out;
    // Assigning into the string inside the JSON value reuses its memory from one call to the next.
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

  // The adapter must stand before the serializer: members are initialised in the order of their
  // declaration, and the serializer is built from it.
  std::shared_ptr<Target> target = std::make_shared<Target>();
  Json value = std::string();
  nlohmann::detail::serializer<Json> serializer{target, ' ', Json::error_handler_t::replace};
};

// The same text as appendJson with the record's object, key for key.
void appendJsonRecord(std::string& out, const Origin& origin, const ParsedMessage& record) {
  PerThread<JsonStrings>::Slot& slot = PerThread<JsonStrings>::mine();
  // Held until the whole record is written, since each field goes through the same reused value
  // and adapter.
  const std::lock_guard<std::mutex> lock(slot.mutex);
  JsonStrings& strings = slot.value;
  out += '{';
  if (!origin.file.empty()) {
    out += "\"file\":";
    strings.append(out, origin.file);
    out += ',';
  }
  // The line number is there in each record, so the keys after it can bring their own leading
  // comma; the file, when given, comes before it and brings a trailing one.
  out += "\"line\":";
  appendNumber(out, origin.line);
  if (!origin.time.empty()) {
    out += ",\"time\":";
    strings.append(out, origin.time);
  }
  out += ",\"type\":";
  strings.append(out, typeName(record.type));
  out += ",\"submatches\":[";
  bool first = true;
  for (const std::string& s : record.submatches) {
    if (!first) out += ',';
    first = false;
    strings.append(out, s);
  }
  out += "],\"succeeded\":";
  out += record.succeeded ? "true" : "false";
  out += ",\"failed\":";
  out += record.failed ? "true" : "false";
  out += "}\n";
}

}  // namespace

void appendRecord(std::string& out, Format format, const Origin& origin,
                  const ParsedMessage& record) {
  if (format == Format::Jsonl) {
    appendJsonRecord(out, origin, record);
    return;
  }
  if (!origin.time.empty()) {
    out += origin.time;
    out += ' ';
  }
  if (!origin.file.empty()) {
    out += origin.file;
    out += ':';
  }
  appendNumber(out, origin.line);
  out += ": ";
  out += typeName(record.type);
  for (const std::string& s : record.submatches) {
    out += ' ';
    appendQuoted(out, s);
  }
  if (record.succeeded || record.failed) {
    // A record may carry both flags; that case is tested first, or it would show as plain success.
    out += record.succeeded && record.failed ? " [ok,failed]"
           : record.succeeded                ? " [ok]"
                                             : " [failed]";
  }
  out += '\n';
}

void Counts::add(MessageType type) {
  const auto index = static_cast<std::size_t>(type);
  // A type beyond the array is left out of the per-type counts but still counted as a record, so
  // records can exceed the sum of the types.
  if (index < byType.size()) ++byType[index];
  ++records;
}

Counts& Counts::operator+=(const Counts& other) {
  for (std::size_t i = 0; i < byType.size(); ++i) byType[i] += other.byType[i];
  records += other.records;
  lines += other.lines;
  return *this;
}

namespace {

void appendCountsBlock(std::string& out, Format format, const std::string& title, bool total,
                       const Counts& counts) {
  if (format == Format::Jsonl) {
    Json object;
    // ordered_json writes keys in the order they were added, so the order of these lines is the
    // order in the output.
    if (total) object["total"] = true;
    if (!title.empty()) object["file"] = title;
    object["lines"] = counts.lines;
    object["records"] = counts.records;
    // Taken after the other keys are in: ordered_json keeps its members in a vector, so adding one
    // more to the object could move them and leave this reference dangling.
    Json& types = object["types"] = Json::object();
    for (const auto& entry : Bootrom::messagePatterns) {
      types[typeName(entry.first)] = counts.byType[static_cast<std::size_t>(entry.first)];
    }
    appendJson(out, object);
    return;
  }
  if (total) out += "=== total ===\n";
  if (!title.empty()) out += "==> " + title + " <==\n";
  // The loop runs over the patterns rather than the counts, so a type that never occurred is still
  // listed, with 0.
  for (const auto& entry : Bootrom::messagePatterns) {
    out += typeName(entry.first) + " " +
           std::to_string(counts.byType[static_cast<std::size_t>(entry.first)]) + "\n";
  }
  out += "records " + std::to_string(counts.records) + "\n";
  out += "lines " + std::to_string(counts.lines) + "\n";
}

}  // namespace

void appendCounts(std::string& out, Format format, const std::string& title, const Counts& counts) {
  appendCountsBlock(out, format, title, false, counts);
}

void appendTotals(std::string& out, Format format, const Counts& counts) {
  appendCountsBlock(out, format, std::string(), true, counts);
}

std::uint64_t countLines(const std::string& text) {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  // "a\nb" has one feed and an open last line, so 2; "a\n" gives 1 and empty text 0. The test for
  // empty text must come first, as back() needs a character.
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

}  // namespace bootrom_classify
