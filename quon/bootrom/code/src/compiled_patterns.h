// CompiledPatterns holds every pattern of Bootrom::messagePatterns compiled once, in
// ascending type order, with the fixed texts that a line must have to match it.
//
//   CompiledPatterns::instance().forEachMatch(line, [](MessageType type,
//                                                      const boost::cmatch& match) {...});
//
// forEachMatch gives exactly the matches that compiling and matching every pattern on
// the line would give: a pattern is passed over only where the line lacks one of its
// fixed texts (see pattern_literals.h), which proves that it cannot match.
//
// Each thread has a set of its own (see per_thread.h), built on its first use and only
// read afterwards: every regex_match copies a shared reference to its expression into the
// match results, so threads sharing one set would all write the same reference counts at
// every match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

#include "message_type.h"

namespace zib::telvik::quon {

class CompiledPatterns {
 public:
  // The calling thread's set.
  static const CompiledPatterns& instance();
  // Builds a set; use instance() (public for PerThread, which keeps the sets).
  CompiledPatterns();

  template <typename OnMatch>
  void forEachMatch(std::string_view line, OnMatch&& onMatch) const {
    boost::cmatch match;
    for (std::uint32_t left = candidates(line); left != 0; left &= left - 1) {
      const Entry& entry = entries[lowestBit(left)];
      if (!hasFixedTexts(entry, line)) continue;
      if (boost::regex_match(line.data(), line.data() + line.size(), match, entry.expression)) {
        onMatch(entry.type, static_cast<const boost::cmatch&>(match));
      }
    }
  }

 private:
  struct Entry {
    MessageType type;
    boost::regex expression;
    std::vector<std::string> leadingTexts;  // the line begins with one of them
    std::string requiredText;               // the line contains it; "" where implied
  };
  // How many leading bytes the candidate masks look at.
  static constexpr std::size_t kMaskedBytes = 8;

  void addMasks(std::size_t index);
  // Bit i set: entries[i] may match, as far as the first bytes of the line tell.
  std::uint32_t candidates(std::string_view line) const;
  static bool hasFixedTexts(const Entry& entry, std::string_view line);
  static std::size_t lowestBit(std::uint32_t bits);

  std::vector<Entry> entries;  // ascending type order
  // Bit i of byByte[p][b]: entries[i] has a leading text that is shorter than p + 1 or
  // has the byte b at p. Bit i of fitsIn[n]: it has a leading text of at most n bytes.
  std::array<std::array<std::uint32_t, 256>, kMaskedBytes> byByte{};
  std::array<std::uint32_t, kMaskedBytes> fitsIn{};
};

}  // namespace zib::telvik::quon
