// The times and periods an analyst gives (--baseline, --since, --until): each precision
// as the span it names, and every text refused (an option's value is outside input).
#include "period.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace bootrom_classify {
namespace {

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t k20261222 = 20809 * kDay;  // 2026-12-22T00:00:00Z, days from 1970
constexpr double k20261222Seconds = 1797897600.0;

TEST(UtcSpan, EachPrecisionNamesItsSpan) {
  const struct {
    const char* text;
    std::int64_t begin, end;
  } cases[] = {
      {"2026-12-22", k20261222, k20261222 + kDay},
      {"1970-01-01", 0, kDay},
      {"1969-12-31", -kDay, 0},
      {"2024-02-29", 19782 * kDay, 19783 * kDay},  // a leap day
      {"2000-02-29", 11016 * kDay, 11017 * kDay},  // a leap day of a 400th year
      {"2026-12-22T10:15", k20261222 + 36900000, k20261222 + 36960000},
      {"2026-12-22 10:15:30", k20261222 + 36930000, k20261222 + 36931000},
      {"2026-12-22T10:15:30Z", k20261222 + 36930000, k20261222 + 36931000},
      {"2026-12-22T10:15+00:00", k20261222 + 36900000, k20261222 + 36960000},
      {"2026-12-22T23:59:59-0000", k20261222 + kDay - 1000, k20261222 + kDay},
      {"2026-12-22T09:30:15.25Z", k20261222 + 34215250, k20261222 + 34215260},
      {"2026-12-22T09:30:15,250+00:00", k20261222 + 34215250, k20261222 + 34215251},
      {"2026-12-22T23:59:59.999-00:00", k20261222 + kDay - 1, k20261222 + kDay},
      {"0000-01-01", -719528 * kDay, -719527 * kDay},
      {"9999-12-31", 2932896 * kDay, 2932897 * kDay},
  };
  for (const auto& c : cases) {
    const UtcSpan span = parseUtcSpan(c.text);
    EXPECT_EQ(span.begin, c.begin) << c.text;
    EXPECT_EQ(span.end, c.end) << c.text;
  }
}

TEST(UtcSpan, RefusesWhatIsNotAUtcTime) {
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
                                 "2026-12-22T10",
                                 "2026-12-22T9:30",
                                 "2026-12-22T24:00",
                                 "2026-12-22T10:60",
                                 "2026-12-22T10:15:60",
                                 "2026-12-22T09:30:15.",
                                 "2026-12-22T09:30:15.2500",
                                 "2026-12-22T09:30.5",
                                 "2026-12-22T10:15+01:00",
                                 "2026-12-22T10:15 ",
                                 "2026-12-22Z",
                                 " 2026-12-22",
                                 "2026-12-22x",
                                 "+2026-12-22",
                                 "-001-01-01",
                                 "２０２６-12-22",
                                 "2026-12-22\n",
                                 "2026-12-22T09:30\x1b[2J",
                                 "2026-12-22T10:15:30Zjunk",
                                 std::string("2026-12-22\0", 11),
                                 "now",
                                 "yesterday"};
  for (const std::string& text : refused) {
    EXPECT_THROW(parseUtcSpan(text), PeriodError) << text;
  }
}

TEST(Period, RunsFromTheStartOfTheFirstSpanToTheEndOfTheLast) {
  const Period week = parsePeriod("2026-12-16..2026-12-22");
  EXPECT_EQ(week.begin, k20261222 - 6 * kDay);
  EXPECT_EQ(week.end, k20261222 + kDay);
  EXPECT_TRUE(week.wholeDays());
  EXPECT_TRUE(week.holds(k20261222Seconds + 86399.5));
  EXPECT_FALSE(week.holds(k20261222Seconds + 86400));
  EXPECT_FALSE(week.holds(k20261222Seconds - 6 * 86400 - 0.001));
  EXPECT_TRUE(week.holdsDay("2026-12-16"));
  EXPECT_FALSE(week.holdsDay("2026-12-23"));

  const Period day = parsePeriod("2026-12-22..2026-12-22");
  EXPECT_EQ(day.end - day.begin, kDay);
  const Period hours = parsePeriod("2026-12-22T08:00..2026-12-22T17:59");
  EXPECT_FALSE(hours.wholeDays());
  EXPECT_FALSE(hours.holdsDay("2026-12-22"));
  EXPECT_TRUE(hours.holds(k20261222Seconds + 17 * 3600 + 3599));
  // To the millisecond, as a session's dated start is.
  const Period moment = parsePeriod("2026-12-22T08:00:00.250..2026-12-22T08:00:00.250");
  EXPECT_EQ(moment.end - moment.begin, 1);
  EXPECT_FALSE(moment.holds(k20261222Seconds + 8 * 3600 + 0.249));
  EXPECT_TRUE(moment.holds(k20261222Seconds + 8 * 3600 + 0.2505));

  const Period open;
  EXPECT_TRUE(open.wholeDays());
  EXPECT_TRUE(open.holds(-1e300));
  EXPECT_TRUE(open.holdsDay("0000-01-01"));
}

TEST(Period, RefusesWhatIsNotAPeriod) {
  for (const char* text : {"2026-12-22", "2026-12-22..", "..2026-12-22", "2026-12-22...2026-12-23",
                           "2026-12-23..2026-12-22", "2026-12-22T10:00..2026-12-22T09:59",
                           "2026-12-22-2026-12-23", "2026-12-22..2026-12-32"}) {
    EXPECT_THROW(parsePeriod(text), PeriodError) << text;
  }
}

TEST(DayText, IsTheUtcDayOfTheWholeSecondBelow) {
  EXPECT_EQ(dayTextOf(k20261222Seconds), "2026-12-22");
  EXPECT_EQ(dayTextOf(k20261222Seconds - 0.25), "2026-12-21");
  EXPECT_EQ(dayTextOf(-0.5), "1969-12-31");
  EXPECT_EQ(dayTextOf(253402300799.0), "9999-12-31");
  // Past the four-digit years, or not a number: no day.
  for (const double far : {253402300800.0, -62167219201.0, 1e300, -1e300, std::nan("")}) {
    EXPECT_EQ(dayTextOf(far), "") << far;
  }
}

}  // namespace
}  // namespace bootrom_classify
