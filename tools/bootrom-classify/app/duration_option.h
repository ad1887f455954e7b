// The DURATION that --timeout and --settle take: a whole number and its unit, with no
// space ("500ms", "90s", "2m", "1h"). One syntax, which --help and the usage error name.
//
//   if (const auto limit = parseDuration("90s")) ... limit->count() ...   // 90000
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace bootrom_classify {

// How a usage error and --help describe the syntax.
inline constexpr const char* kDurationSyntax = "a whole number and ms, s, m or h, such as 90s";

// The longest duration taken: a week, so that the milliseconds never overflow.
inline constexpr std::chrono::hours kLongestDuration{24 * 7};

// The duration, or nothing for zero, a missing or unknown unit, or more than
// kLongestDuration.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

}  // namespace bootrom_classify
