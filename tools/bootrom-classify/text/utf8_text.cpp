#include "utf8_text.h"

#include <cstdint>
#include <cstring>

namespace bootrom_classify {

namespace {

constexpr std::uint64_t kHighBits = kEachByteOne * 0x80;

// Whether all eight bytes are printable ASCII (0x20 to 0x7E). A byte below 0x20 leaves a
// borrow in its high bit; adding 1 to a byte of 0x7F or above gives, or keeps, its high
// bit. A false "no" only sends the word to the byte loop.
constexpr bool allPrintableAscii(std::uint64_t word) {
  const std::uint64_t belowSpace = (word - kEachByteOne * 0x20) & ~word;
  const std::uint64_t fromDelete = (word + kEachByteOne) | word;
  return ((belowSpace | fromDelete) & kHighBits) == 0;
}

constexpr bool isTextControl(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == 0x1b;
}

}  // namespace

Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  // The lead byte gives the length and the range of the second byte, which excludes
  // overlong forms, surrogates and code points past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;
  char32_t codePoint = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  const Utf8Character broken{lead, 1, false};
  if (length == 0 || text.size() - at < length) return broken;
  if (byte(1) < low || byte(1) > high) return broken;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isUtf8Continuation(byte(i))) return broken;
    codePoint = (codePoint << 6) | (byte(i) & 0x3f);
  }
  return {codePoint, length, true};
}

std::size_t nonTextBytes(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (allPrintableAscii(word)) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      ++i;
    } else if (c < 0x80) {
      if (!isTextControl(c)) ++count;
      ++i;
    } else {
      const Utf8Character character = utf8CharacterAt(text, i);
      if (!character.wellFormed) ++count;
      i += character.length;
    }
  }
  return count;
}

}  // namespace bootrom_classify
