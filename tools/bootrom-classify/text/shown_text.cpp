/*
 * Copies runs of printable ASCII whole and decodes one UTF-8 character at each byte that stops a
 * run, copying or escaping it before the next run starts.
 */
#include "shown_text.h"

#include <algorithm>

#include "utf8_text.h"

namespace bootrom_classify {

namespace {

bool plainAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7f;
}

void appendHexEscape(std::string& out, unsigned char byte) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  // High half first: 0x1b gives 1, then b.
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

}  // namespace

void appendShownText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto run =
        std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), plainAscii);
    const auto plain = static_cast<std::size_t>(run - text.begin()) - at;
    out.append(text, at, plain);
    at += plain;
    // Text that ends in a plain run leaves no byte to decode.
    if (at == text.size()) break;
    const Utf8Character c = utf8CharacterAt(text, at);
    // Printable ASCII is already copied, so a well-formed code point below 0xa0 is a control here:
    // U+0085 is written as \xc2\x85.
    const bool shows = c.wellFormed && c.codePoint >= 0xa0;
    if (shows) {
      out.append(text, at, c.length);
    } else {
      for (std::size_t i = 0; i < c.length; ++i) {
        appendHexEscape(out, static_cast<unsigned char>(text[at + i]));
      }
    }
    at += c.length;
  }
}

std::string shownText(std::string_view text) {
  std::string out;
  appendShownText(out, text);
  return out;
}

}  // namespace bootrom_classify
