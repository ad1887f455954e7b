// The times --since and --until take: each precision as the span it names, and what is no
// time (an option's value is outside input).
#include "utc_span.h"

#include <gtest/gtest.h>

#include <string>

namespace bootrom_classify {
namespace {

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t k20261222 = 20809 * kDay;  // days from 1970-01-01

TEST(UtcSpan, EachPrecisionNamesItsSpan) {
  const struct {
    const char* text;
    std::int64_t begin, end;
  } cases[] = {
      {"2026-12-22", k20261222, k20261222 + kDay},
      {"1970-01-01", 0, kDay},
      {"1969-12-31", -kDay, 0},
      {"2028-02-29", 21243 * kDay, 21244 * kDay},  // a leap day
      {"2000-02-29", 11016 * kDay, 11017 * kDay},  // a leap day of a 400th year
      {"2026-12-22T09:30", k20261222 + 34200000, k20261222 + 34260000},
      {"2026-12-22 09:30:15", k20261222 + 34215000, k20261222 + 34216000},
      {"2026-12-22T09:30:15.25Z", k20261222 + 34215250, k20261222 + 34215260},
      {"2026-12-22T09:30:15,250+00:00", k20261222 + 34215250, k20261222 + 34215251},
      {"2026-12-22T23:59:59.999-00:00", k20261222 + kDay - 1, k20261222 + kDay},
      {"0000-01-01", -719528 * kDay, -719527 * kDay},
      {"9999-12-31", 2932896 * kDay, 2932897 * kDay},
  };
  for (const auto& c : cases) {
    const std::optional<UtcSpan> span = parseUtcSpan(c.text);
    ASSERT_TRUE(span.has_value()) << c.text;
    EXPECT_EQ(span->beginMs, c.begin) << c.text;
    EXPECT_EQ(span->endMs, c.end) << c.text;
  }
}

TEST(UtcSpan, WhatIsNoTimeIsRefused) {
  const std::string refused[] = {"",
                                 "2026",
                                 "2026-12",
                                 "26-12-22",
                                 "2026-1-22",
                                 "2026-13-01",
                                 "2026-00-10",
                                 "2026-02-29",
                                 "1900-02-29",
                                 "2026-04-31",
                                 "2026-12-00",
                                 "2026-12-22T",
                                 "2026-12-22T9:30",
                                 "2026-12-22T24:00",
                                 "2026-12-22T09:60",
                                 "2026-12-22T09:30:60",
                                 "2026-12-22T09:30:15.",
                                 "2026-12-22T09:30:15.2500",
                                 "2026-12-22T09:30+01:00",
                                 "2026-12-22T09:30Z ",
                                 "2026-12-22Z",
                                 " 2026-12-22",
                                 "2026-12-22\n",
                                 "2026-12-22T09:30\x1b[2J",
                                 "+2026-12-22",
                                 "-001-01-01",
                                 "2026-12-22T09:30:15Zjunk",
                                 "２０２６-12-22",
                                 std::string("2026-12-22\0", 11),
                                 "now",
                                 "yesterday"};
  for (const std::string& text : refused) EXPECT_FALSE(parseUtcSpan(text)) << text;
}

}  // namespace
}  // namespace bootrom_classify
