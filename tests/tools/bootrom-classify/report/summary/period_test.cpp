// The times and periods an analyst gives: the spans they name, and every text refused.
#include "period.h"

#include <cmath>

#include <gtest/gtest.h>

namespace bootrom_classify {
namespace {

constexpr std::int64_t k20261222 = 1797897600;  // 2026-12-22T00:00:00Z

TEST(UtcSpan, EachFormNamesTheSpanOfItsFinestFigure) {
  struct Case {
    const char* text;
    std::int64_t begin, end;
  };
  const Case cases[] = {
      {"2026-12-22", k20261222, k20261222 + 86400},
      {"2026-12-22T10:15", k20261222 + 36900, k20261222 + 36960},
      {"2026-12-22 10:15:30", k20261222 + 36930, k20261222 + 36931},
      {"2026-12-22T10:15:30Z", k20261222 + 36930, k20261222 + 36931},
      {"2026-12-22T10:15+00:00", k20261222 + 36900, k20261222 + 36960},
      {"2026-12-22T23:59:59-0000", k20261222 + 86399, k20261222 + 86400},
      {"2024-02-29", 1709164800, 1709251200},
      {"1969-12-31", -86400, 0},
      {"0000-01-01", -62167219200, -62167132800},
  };
  for (const Case& c : cases) {
    const UtcSpan span = parseUtcSpan(c.text);
    EXPECT_EQ(span.begin, c.begin) << c.text;
    EXPECT_EQ(span.end, c.end) << c.text;
  }
}

TEST(UtcSpan, RefusesWhatIsNotAUtcTime) {
  for (const char* text : {"",
                           "2026",
                           "2026-12",
                           "2026-1-22",
                           "2026-13-01",
                           "2026-00-10",
                           "2026-02-29",
                           "2026-04-31",
                           "2026-12-00",
                           "2026-12-22T",
                           "2026-12-22T10",
                           "2026-12-22T24:00",
                           "2026-12-22T10:60",
                           "2026-12-22T10:15:60",
                           "2026-12-22T10:15:30.5",
                           "2026-12-22T10:15+01:00",
                           "2026-12-22T10:15 ",
                           "2026-12-22x",
                           "+2026-12-22",
                           "２０２６-12-22",
                           "2026-12-22\n",
                           "2026-12-22T10:15:30Zjunk",
                           "yesterday"}) {
    EXPECT_THROW(parseUtcSpan(text), PeriodError) << text;
  }
}

TEST(Period, RunsFromTheStartOfTheFirstSpanToTheEndOfTheLast) {
  const Period week = parsePeriod("2026-12-16..2026-12-22");
  EXPECT_EQ(week.begin, k20261222 - 6 * 86400);
  EXPECT_EQ(week.end, k20261222 + 86400);
  EXPECT_TRUE(week.wholeDays());
  EXPECT_TRUE(week.holds(static_cast<double>(k20261222) + 86399.5));
  EXPECT_FALSE(week.holds(static_cast<double>(k20261222 + 86400)));
  EXPECT_FALSE(week.holds(static_cast<double>(week.begin) - 0.001));
  EXPECT_TRUE(week.holdsDay("2026-12-16"));
  EXPECT_FALSE(week.holdsDay("2026-12-23"));

  const Period day = parsePeriod("2026-12-22..2026-12-22");
  EXPECT_EQ(day.end - day.begin, 86400);
  const Period hours = parsePeriod("2026-12-22T08:00..2026-12-22T17:59");
  EXPECT_FALSE(hours.wholeDays());
  EXPECT_FALSE(hours.holdsDay("2026-12-22"));
  EXPECT_TRUE(hours.holds(static_cast<double>(k20261222 + 17 * 3600 + 3599)));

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
  EXPECT_EQ(dayTextOf(static_cast<double>(k20261222)), "2026-12-22");
  EXPECT_EQ(dayTextOf(static_cast<double>(k20261222) - 0.25), "2026-12-21");
  EXPECT_EQ(dayTextOf(-0.5), "1969-12-31");
  EXPECT_EQ(dayTextOf(253402300799.0), "9999-12-31");
  // Past the four-digit years, or not a number: no day.
  for (const double far : {253402300800.0, -62167219201.0, 1e300, -1e300, std::nan("")}) {
    EXPECT_EQ(dayTextOf(far), "") << far;
  }
}

}  // namespace
}  // namespace bootrom_classify
