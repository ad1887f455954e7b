// plainPrefix finds how many bytes at the start of a text need no escape: printable ASCII
// other than a quote and the backslash. The records' texts are mostly such, and JSON Lines
// and text output look at every byte of them, so the look goes eight bytes at a time.
//
//   const std::size_t plain = plainPrefix(text, '"', /*delPlain=*/true);   // JSON
//   const std::size_t plain = plainPrefix(text, '"', /*delPlain=*/false);  // text records
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bootrom_classify {

namespace plain_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether some byte of `word` is below `limit` (at most 128), or equals `byte`: exact for
// the word as a whole, which is all that is asked.
constexpr bool anyBelow(std::uint64_t word, unsigned limit) {
  return ((word - kOnes * limit) & ~word & kHighs) != 0;
}
constexpr bool anyEqual(std::uint64_t word, unsigned char byte) {
  return anyBelow(word ^ (kOnes * byte), 1);
}

}  // namespace plain_detail

// `delPlain`: DEL (0x7f) needs no escape (JSON), else it does (text records).
inline std::size_t plainPrefix(std::string_view text, char quote, bool delPlain) {
  using namespace plain_detail;
  const auto plain = [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && (byte < 0x7f || (delPlain && byte == 0x7f)) && c != quote && c != '\\';
  };
  std::size_t at = 0;
  for (std::uint64_t word = 0; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if ((word & kHighs) != 0 || anyBelow(word, 0x20) ||
        anyEqual(word, static_cast<unsigned char>(quote)) || anyEqual(word, '\\') ||
        (!delPlain && anyEqual(word, 0x7f))) {
      break;
    }
  }
  while (at < text.size() && plain(text[at])) ++at;
  return at;
}

}  // namespace bootrom_classify
