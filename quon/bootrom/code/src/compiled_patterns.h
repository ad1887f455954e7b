// CompiledPatterns holds every pattern of Bootrom::messagePatterns compiled once, in
// ascending type order, with the fixed texts that a line must begin with to match it.
//
//   CompiledPatterns::instance().forEachMatch(line, [](MessageType type,
//                                                      const boost::cmatch& match) {...});
//
// forEachMatch gives exactly the matches that compiling and matching every pattern on
// the line would give: a pattern is passed over only when the line does not begin with
// any of its leading texts, which proves that it cannot match. Built on first use
// (thread-safe); afterwards only read, by any number of threads at once.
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
  static const CompiledPatterns& instance();

  template <typename OnMatch>
  void forEachMatch(std::string_view line, OnMatch&& onMatch) const {
    std::uint32_t candidates =
        line.empty() ? emptyLineCandidates : byFirstByte[static_cast<unsigned char>(line[0])];
    boost::cmatch match;
    const char* const first = line.data();
    for (std::size_t i = 0; candidates != 0; ++i, candidates >>= 1) {
      if ((candidates & 1u) == 0 || !beginsWithLeadingText(entries[i], line)) continue;
      if (boost::regex_match(first, first + line.size(), match, entries[i].expression)) {
        onMatch(entries[i].type, static_cast<const boost::cmatch&>(match));
      }
    }
  }

 private:
  struct Entry {
    MessageType type;
    boost::regex expression;
    std::vector<std::string> leadingTexts;
  };

  CompiledPatterns();
  static bool beginsWithLeadingText(const Entry& entry, std::string_view line);

  std::vector<Entry> entries;  // ascending type order
  // Bit i is set where entries[i] may match a line beginning with that byte, or an empty
  // line.
  std::array<std::uint32_t, 256> byFirstByte{};
  std::uint32_t emptyLineCandidates = 0;
};

}  // namespace zib::telvik::quon
