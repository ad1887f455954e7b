#include "host_shown_text.h"

namespace wex2host {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence at `at`, or 0 when there is none.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void appendHex(std::string& out, unsigned byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string shownText(const std::string& text, std::size_t maxCharacters) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t shown = 0; at < text.size() && shown < maxCharacters; ++shown) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
    } else if (text.compare(at, 3, kUtf8ByteOrderMark) == 0) {
      out += "\\uFEFF";
      at += 3;
    } else if (c == 0xC2 && utf8SequenceAt(text, at) == 2 &&
               static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      out += "\\u00";  // a C1 control: U+0080 to U+009F
      appendHex(out, static_cast<unsigned char>(text[at + 1]));
      at += 2;
    } else if (c >= 0x80 && (length = utf8SequenceAt(text, at)) > 0) {
      out.append(text, at, length);
      at += length;
    } else {
      out += "\\x";
      appendHex(out, c);
      ++at;
    }
  }
  if (at < text.size()) out += "...";
  return out;
}

}  // namespace wex2host
