#include "escaped_name.h"

#include "utf8_text.h"

namespace bootrom_classify {

namespace {

constexpr std::string_view kMark = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string escapedName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Character c = utf8CharacterAt(bytes, at);
    if (!c.wellFormed) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      out += kMark;
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      if (c.codePoint == 0xFFFD) out += kMark;
      out.append(bytes, at, c.length);
    }
    at += c.length;
  }
  return out;
}

std::optional<std::string> unescapedName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8CharacterAt(text, at);
    if (!c.wellFormed) return std::nullopt;
    if (c.codePoint != 0xFFFD) {
      out.append(text, at, c.length);
      at += c.length;
      continue;
    }
    const std::string_view rest = text.substr(at + kMark.size());
    if (rest.substr(0, kMark.size()) == kMark) {
      out += kMark;
      at += 2 * kMark.size();
      continue;
    }
    if (rest.size() < 2 || hexValue(rest[0]) < 0 || hexValue(rest[1]) < 0) return std::nullopt;
    out += static_cast<char>(hexValue(rest[0]) * 16 + hexValue(rest[1]));
    at += kMark.size() + 2;
  }
  // Only bytes that escapedName escapes may be written so ("\uFFFD41" is "A", and escaped
  // bytes that form a character are that character): each name has one spelling.
  if (escapedName(out) != text) return std::nullopt;
  return out;
}

}  // namespace bootrom_classify
