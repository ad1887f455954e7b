// LineMatchers classifies a console line with matchers compiled to code from the pattern
// table (generate_line_matchers.py writes them for re2c at build time): the same
// whole-line matches, in the same ascending type order, with the same captured texts as
// Boost.Regex gives for Bootrom::messagePatterns, at a fraction of its cost. It is the
// tool's fast path; Bootrom's own functions stay on Boost.Regex, the reference.
//
//   const LineMatchers& matchers = LineMatchers::instance();
//   matchers.forEachType(line, [](MessageType type) { ++counts[type]; });
//   matchers.forEachView(line, [](const RecordView& record) { write(record); });
//
// The matchers are plain functions without state: one set serves every thread. They
// never throw, and they read no byte outside the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "message_type.h"
#include "pattern_prefilter.h"
#include "record_view.h"

namespace zib::telvik::quon {

// One pattern's generated matchers. Both match the whole of [begin, end); `captures`
// also gives each capture group's bounds in groups[2i], groups[2i + 1] (null for a group
// that took no part in the match).
struct GeneratedMatcher {
  using Byte = unsigned char;
  MessageType type;
  const char* pattern;  // the text of the table that it was made from
  std::size_t groups;
  bool (*matches)(const Byte* begin, const Byte* end);
  bool (*captures)(const Byte* begin, const Byte* end, const Byte** groups);
};

// Written by the build, one for each entry of the pattern table, in the table's order.
extern const GeneratedMatcher kGeneratedMatchers[];
extern const std::size_t kGeneratedMatcherCount;

class LineMatchers {
 public:
  // The one set. Throws std::logic_error, the first time, where the generated matchers do
  // not stand for Bootrom::messagePatterns text for text (a build made from another table).
  static const LineMatchers& instance();
  // Checks the generated matchers against the table; use instance().
  LineMatchers();

  // Calls onType with the type of each pattern that matches the whole line.
  template <typename OnType>
  void forEachType(std::string_view line, OnType&& onType) const {
    const auto* begin = reinterpret_cast<const GeneratedMatcher::Byte*>(line.data());
    const auto* end = begin + line.size();
    for (std::uint32_t left = prefilter.candidates(line); left != 0; left &= left - 1) {
      const GeneratedMatcher& matcher = *ordered[PatternPrefilter::lowestBit(left)];
      if (matcher.matches(begin, end)) onType(matcher.type);
    }
  }

  // Calls onRecord with the record of each pattern that matches the whole line: the
  // record Bootrom::viewLine gives.
  template <typename OnRecord>
  void forEachView(std::string_view line, OnRecord&& onRecord) const {
    const auto* begin = reinterpret_cast<const GeneratedMatcher::Byte*>(line.data());
    const auto* end = begin + line.size();
    for (std::uint32_t left = prefilter.candidates(line); left != 0; left &= left - 1) {
      const GeneratedMatcher& matcher = *ordered[PatternPrefilter::lowestBit(left)];
      const GeneratedMatcher::Byte* groups[2 * RecordView::kMaxSubmatches] = {};
      if (matcher.captures(begin, end, groups)) {
        onRecord(static_cast<const RecordView&>(viewOf(matcher, line, groups)));
      }
    }
  }

 private:
  static RecordView viewOf(const GeneratedMatcher& matcher, std::string_view line,
                           const GeneratedMatcher::Byte* const* groups);

  static std::vector<const GeneratedMatcher*> checkedInTypeOrder();

  std::vector<const GeneratedMatcher*> ordered;  // ascending type order
  PatternPrefilter prefilter;                    // of their patterns, in the same order
};

}  // namespace zib::telvik::quon
