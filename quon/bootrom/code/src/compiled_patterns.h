// CompiledPatterns holds every pattern of Bootrom::messagePatterns compiled once, in
// ascending type order, with the fixed texts that a line must have to match it.
//
//   CompiledPatterns::instance().forEachMatch(line, [](MessageType type,
//                                                      const boost::cmatch& match) {...});
//
// forEachMatch gives exactly the matches that compiling and matching every pattern on
// the line would give: a pattern is passed over only where the line lacks one of its
// fixed texts (see pattern_prefilter.h), which proves that it cannot match.
//
// Each thread has a set of its own (see per_thread.h), built on its first use and only
// read afterwards: every regex_match copies a shared reference to its expression into the
// match results, so threads sharing one set would all write the same reference counts at
// every match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

#include "message_type.h"
#include "pattern_prefilter.h"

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
    for (std::uint32_t left = prefilter.candidates(line); left != 0; left &= left - 1) {
      const std::size_t index = PatternPrefilter::lowestBit(left);
      if (!prefilter.hasFixedTexts(index, line)) continue;
      const Entry& entry = entries[index];
      if (boost::regex_match(line.data(), line.data() + line.size(), match, entry.expression)) {
        onMatch(entry.type, static_cast<const boost::cmatch&>(match));
      }
    }
  }

 private:
  struct Entry {
    MessageType type;
    boost::regex expression;
  };

  std::vector<Entry> entries;  // ascending type order
  PatternPrefilter prefilter;  // of the entries' patterns, in the same order
};

}  // namespace zib::telvik::quon
