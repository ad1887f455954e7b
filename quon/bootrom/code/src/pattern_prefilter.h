// PatternPrefilter tells, from fixed texts alone, which patterns of a list cannot match a
// line as a whole, so that a matcher runs only on the lines that may match it.
//
//   const PatternPrefilter prefilter(patternTexts);  // at most 32
//   for (std::uint32_t left = prefilter.candidates(line); left != 0; left &= left - 1) {
//     const std::size_t i = PatternPrefilter::lowestBit(left);
//     if (prefilter.hasFixedTexts(i, line) && match(i, line)) ...
//   }
//
// A pattern is passed over only where the line lacks one of its fixed texts (see
// pattern_literals.h), which proves that it cannot match. Built once, then only read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zib::telvik::quon {

class PatternPrefilter {
 public:
  // Throws std::length_error for more than 32 patterns.
  explicit PatternPrefilter(const std::vector<std::string>& patterns);

  // Bit i set: pattern i may match, as far as the first bytes of the line tell.
  std::uint32_t candidates(std::string_view line) const {
    std::uint32_t bits = ~std::uint32_t{0};
    const std::size_t masked = line.size() < kMaskedBytes ? line.size() : kMaskedBytes;
    for (std::size_t p = 0; p < masked && bits != 0; ++p) {
      bits &= byByte[p][static_cast<unsigned char>(line[p])];
    }
    if (line.size() < kMaskedBytes) bits &= fitsIn[line.size()];
    return bits;
  }

  // Whether the line has all the fixed texts of pattern i.
  bool hasFixedTexts(std::size_t i, std::string_view line) const;

  // The index of the lowest bit set in `bits` (not 0).
  static std::size_t lowestBit(std::uint32_t bits) {
    std::size_t index = 0;
    while ((bits & 1u) == 0) {
      bits >>= 1;
      ++index;
    }
    return index;
  }

 private:
  struct FixedTexts {
    std::vector<std::string> leading;  // the line begins with one of them
    std::string required;              // the line contains it; "" where implied
  };
  // How many leading bytes the candidate masks look at.
  static constexpr std::size_t kMaskedBytes = 8;

  void addMasks(std::size_t index);

  std::vector<FixedTexts> texts;  // in the patterns' order
  // Bit i of byByte[p][b]: pattern i has a leading text that is shorter than p + 1 or
  // has the byte b at p. Bit i of fitsIn[n]: it has a leading text of at most n bytes.
  std::array<std::array<std::uint32_t, 256>, kMaskedBytes> byByte{};
  std::array<std::uint32_t, kMaskedBytes> fitsIn{};
};

}  // namespace zib::telvik::quon
