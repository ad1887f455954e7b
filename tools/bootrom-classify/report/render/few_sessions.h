// When a day of the fleet summary has too few sessions for its share of successes to be
// set beside other days': fewer than kFewestSessionsToCompare. The text and the page mark
// such a day in their tables, and the page draws its bar hatched, so that a day of four
// sessions does not read as the fleet's worst at the weight of a day of hundreds.
//
// The rule is absolute, not relative to the other days: how far a day's share can be off
// depends on that day's sessions alone. Below 20 a single session moves the share by more
// than 5 points; a day of 200 beside days of 5,000 is still good to a few points, and in a
// fleet whose every day has three sessions every share is noise, and each is marked.
//
//   if (tooFewToCompare(row.stats)) ...mark it...
#pragma once

#include <cstdint>

#include "capture_summary.h"

namespace bootrom_classify {

inline constexpr std::uint64_t kFewestSessionsToCompare = 20;

inline bool tooFewToCompare(const DayStats& day) { return day.sessions < kFewestSessionsToCompare; }

// The same rule for a share of uploads (a file on a day) or of any other count.
inline bool tooFewToCompare(std::uint64_t whole) { return whole < kFewestSessionsToCompare; }

}  // namespace bootrom_classify
