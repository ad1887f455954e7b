// countLineFeeds counts the line feeds in a text, eight bytes at a time: the reader of
// bootrom-classify numbers the lines of every batch on its one thread, so this count is
// on the path of every byte.
//
//   nextLine += countLineFeeds(batch.text);
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace bootrom_classify {

inline std::uint64_t countLineFeeds(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kFeeds = kOnes * '\n';
  constexpr std::uint64_t kLow7 = kOnes * 0x7f;
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t x = word ^ kFeeds;  // a zero byte where a line feed was
    // The high bit of each byte is set exactly where that byte of x is zero: adding 0x7f
    // to the low seven bits carries into the high bit unless they are all zero, and the
    // high bit of x itself is or'ed in; no carry crosses into the next byte.
    const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x) & (kOnes << 7);
    count += ((zeros >> 7) * kOnes) >> 56;  // sum of the eight 0/1 bytes
  }
  for (; at < text.size(); ++at) count += text[at] == '\n' ? 1 : 0;
  return count;
}

}  // namespace bootrom_classify
