// A time as --since and --until take it: ISO 8601 in UTC, to the precision it is written
// in, as the span of time it names. A date alone is its whole day, a time to the minute its
// minute, and so on down to milliseconds:
//
//   2026-12-22                    [2026-12-22T00:00:00.000Z, 2026-12-23T00:00:00.000Z)
//   2026-12-22T09:30              [09:30:00.000, 09:31:00.000) that day
//   2026-12-22 09:30:15.25Z       [09:30:15.250, 09:30:15.260)
//
// "T" or one space between date and time; the zone, when given, is "Z", "+00:00" or
// "-00:00" (UTC: an offset of another zone is refused, so that no time is silently moved).
// Years 0000 to 9999, months, days (leap years counted), hours 00-23, minutes and seconds
// 00-59, at most three decimals of a second. Anything else is no time: an option's value is
// outside input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bootrom_classify {

struct UtcSpan {
  std::int64_t beginMs = 0;  // UTC milliseconds since 1970, included
  std::int64_t endMs = 0;    // excluded
};

std::optional<UtcSpan> parseUtcSpan(std::string_view text);

}  // namespace bootrom_classify
