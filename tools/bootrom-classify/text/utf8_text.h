// What counts as text in the bytes of an input: well-formed UTF-8 without control bytes
// other than the ones a console writes (TAB, LF, CR, ESC). A serial port read at the
// wrong speed gives mostly bytes that are not text, which the live view points out.
//
//   const std::size_t junk = nonTextBytes(batch.text);
//   for (std::size_t at = 0; at < text.size();) {
//     const Utf8Character c = utf8CharacterAt(text, at);  // c.length >= 1
//     at += c.length;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bootrom_classify {

// Whether `c` is a continuation byte of UTF-8 (10xxxxxx).
constexpr bool isUtf8Continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// U+FFFD, what a decoder writes for a unit or byte that is no character.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// 0x01 in each byte of a 64-bit word: times a byte, that byte in each of the eight, for
// the word-at-a-time scans of text.
constexpr std::uint64_t kEachByteOne = 0x0101010101010101ull;

// The bytes of `text` that are not text: C0 control bytes other than TAB, LF, CR and ESC,
// DEL, and every byte that is not part of a well-formed UTF-8 character (an overlong
// form, a surrogate, a stray continuation byte, a character cut short). Printable ASCII
// goes eight bytes at a time.
std::size_t nonTextBytes(std::string_view text);

// The character at text[at]: its code point and length in bytes. A byte that starts no
// well-formed UTF-8 character is a character of one byte with `wellFormed` false.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool wellFormed = true;
};
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at);

// Writes the UTF-8 bytes of `codePoint` (at most four) at `cursor`; returns the end.
inline char* writeUtf8(char* cursor, char32_t codePoint) {
  auto put = [&cursor](char32_t byte) { *cursor++ = static_cast<char>(byte); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return cursor;
}

}  // namespace bootrom_classify
