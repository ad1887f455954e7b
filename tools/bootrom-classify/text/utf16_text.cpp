#include "utf16_text.h"

#include "utf8_text.h"

namespace bootrom_classify {

namespace {

bool highSurrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool lowSurrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

void appendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, writeUtf8(bytes, c));
}

}  // namespace

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character c = utf8CharacterAt(utf8, at);
    if (!c.wellFormed) return std::nullopt;
    at += c.length;
    if (c.codePoint < 0x10000) {
      utf16.push_back(static_cast<char16_t>(c.codePoint));
    } else {
      const char32_t above = c.codePoint - 0x10000;
      utf16.push_back(static_cast<char16_t>(0xd800 + (above >> 10)));
      utf16.push_back(static_cast<char16_t>(0xdc00 + (above & 0x3ff)));
    }
  }
  return utf16;
}

std::string utf8FromUtf16(std::u16string_view utf16) {
  std::string utf8;
  utf8.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    if (highSurrogate(unit) && at + 1 < utf16.size() && lowSurrogate(utf16[at + 1])) {
      appendUtf8(utf8, 0x10000 + ((char32_t{unit} - 0xd800) << 10) + (utf16[++at] - 0xdc00));
    } else if (highSurrogate(unit) || lowSurrogate(unit)) {
      appendUtf8(utf8, kReplacementCharacter);
    } else {
      appendUtf8(utf8, unit);
    }
  }
  return utf8;
}

}  // namespace bootrom_classify
