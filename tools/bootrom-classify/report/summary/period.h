// A span of UTC time as an analyst names it on the command line (--baseline, --since,
// --until): a time in ISO 8601, UTC ("2026-12-22T10:15:00Z", "2026-12-22T10:15",
// "2026-12-22 10:15:30.25"), or a date alone, meaning its whole day ("2026-12-22"). Each
// text names a span as long as its finest figure: a date its day, a time to the minute
// that minute, to the second that second, and so on down to milliseconds (at most three
// decimals, after "." or ","). A period runs from the start of its first text's span to
// the end of its last's, so that "2026-12-01..2026-12-07" holds the whole of the 7th.
// Bounds are UTC milliseconds since 1970, as a session's dated start is compared.
//
//   const Period week = parsePeriod("2026-12-01..2026-12-07");   // throws PeriodError
//   if (week.holds(session.start.epoch)) ...
//   const Period since{parseUtcSpan(sinceText).begin, kOpenEnd};  // --since TIME
//   const Period until{kOpenStart, parseUtcSpan(untilText).end};  // --until TIME
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bootrom_classify {

// Why a text is not a time or a period, in words for a usage error: what() says why
// ("is not a UTC time (no such day)"), `text` the part of the text it is about, as given,
// for the caller to show as it shows outside input.
class PeriodError : public std::invalid_argument {
 public:
  PeriodError(std::string_view text, const std::string& why)
      : std::invalid_argument(why), text(text) {}
  const std::string text;
};

// [begin, end) in milliseconds since 1970-01-01T00:00:00Z.
struct UtcSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

inline constexpr std::int64_t kOpenStart = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kOpenEnd = std::numeric_limits<std::int64_t>::max();

struct Period {
  std::int64_t begin = kOpenStart;  // the first millisecond in it
  std::int64_t end = kOpenEnd;      // the first millisecond past it
  // Whether a moment (epoch seconds, fractions too) lies in it.
  bool holds(double epoch) const;
  // Whether it is made of whole UTC days (its bounds at midnight, or open).
  bool wholeDays() const;
  // Whether a UTC day ("2026-12-22", as dayTextOf writes it) lies wholly in it; throws
  // PeriodError for a text that is no day.
  bool holdsDay(const std::string& day) const;
};

// The span one time names; throws PeriodError for anything else (another zone, a month
// 13, a 30 February, a fourth decimal, text after it).
UtcSpan parseUtcSpan(std::string_view text);
// "FROM..TO": from the start of FROM's span to the end of TO's; throws PeriodError, also
// when TO ends before FROM begins.
Period parsePeriod(std::string_view text);

// The UTC day of a moment, "2026-12-22" (whole seconds down, as a day is counted); empty
// outside the years 0000 to 9999.
std::string dayTextOf(double epoch);

}  // namespace bootrom_classify
