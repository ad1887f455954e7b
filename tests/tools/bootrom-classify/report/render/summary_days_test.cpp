// The fleet summary's days in its text and its page: a day of fewer sessions than the
// threshold is noted in the table of both forms and hatched in the page's chart, one of
// exactly the threshold is not; each bar carries its day's number of sessions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "few_sessions.h"
#include "sgr_colours.h"
#include "summary_html.h"
#include "summary_phrases.h"
#include "summary_text.h"

namespace bootrom_classify {
namespace {

// A fleet of one capture whose sessions fell on the given days (day, sessions).
FleetSummary fleetOfDays(const std::vector<std::pair<std::string, std::uint64_t>>& days) {
  CaptureSummary capture;
  capture.name = "station.log";
  for (const auto& [day, sessions] : days) capture.days[day] = {sessions, sessions / 2};
  FleetSummary fleet;
  fleet.add(std::move(capture));
  return fleet;
}

// The markup of the chart's bar of `day`: from its <g> to its </g>.
std::string barOf(const std::string& page, const std::string& day) {
  const std::size_t title = page.find("<title>" + day + ":");
  if (title == std::string::npos) return "";
  const std::size_t start = page.rfind("<g ", title);
  return page.substr(start, page.find("</g>", title) - start);
}

// The line of the text form's day table that begins with `day`.
std::string textRowOf(const std::string& text, const std::string& day) {
  const std::size_t at = text.find("\n  " + day);
  return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(SummaryDays, FewerSessionsThanTheThresholdAreMarkedInEveryForm) {
  struct Case {
    std::uint64_t sessions;
    bool few;
  };
  const std::vector<Case> cases = {{1, true},
                                   {kFewestSessionsToCompare - 1, true},
                                   {kFewestSessionsToCompare, false},
                                   {kFewestSessionsToCompare * 25, false}};
  std::vector<std::pair<std::string, std::uint64_t>> days;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    days.push_back({"2026-12-0" + std::to_string(i + 1), cases[i].sessions});
  }
  const FleetSummary fleet = fleetOfDays(days);
  const std::string page = summaryHtml(fleet);
  const std::string text = summaryText(fleet, false);
  const std::vector<DayRow> rows = fleet.dayRows();
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& day = days[i].first;
    const std::string sessions = std::to_string(cases[i].sessions);
    SCOPED_TRACE(day + ", " + sessions + " sessions");
    EXPECT_EQ(tooFewToCompare(rows[i].stats), cases[i].few);
    EXPECT_EQ(dayCells(rows[i])[kDayNoteColumn], cases[i].few ? fewSessionsNote() : "");
    const std::string bar = barOf(page, day);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.rfind("<g class=\"bar few\">", 0) == 0, cases[i].few) << bar;
    EXPECT_NE(bar.find(">" + sessions + "</text>"), std::string::npos) << bar;
    const std::string row = textRowOf(text, day);
    EXPECT_NE(row.find(" " + sessions + " "), std::string::npos) << row;
    EXPECT_EQ(row.find(fewSessionsNote()) != std::string::npos, cases[i].few) << row;
  }
  EXPECT_NE(page.find("Hatched: fewer than " + std::to_string(kFewestSessionsToCompare)),
            std::string::npos);
}

TEST(SummaryDays, TheNoteIsColouredOnlyWithColour) {
  const FleetSummary fleet = fleetOfDays({{"2026-12-01", 3}});
  EXPECT_NE(textRowOf(summaryText(fleet, true), "2026-12-01")
                .find(std::string(kColourWarning) + fewSessionsNote()),
            std::string::npos);
  EXPECT_EQ(summaryText(fleet, false).find('\x1b'), std::string::npos);
}

TEST(SummaryDays, ADayThatIsNotADateIsDrawnAsItIs) {
  // A merged summary's days are whatever its JSON said: a short one is labelled whole.
  const std::string page = summaryHtml(fleetOfDays({{"x", 3}, {"2026-12-02", 30}}));
  EXPECT_NE(page.find("text-anchor=\"middle\">x</text>"), std::string::npos);
  EXPECT_NE(page.find("text-anchor=\"middle\">12-02</text>"), std::string::npos);
}

TEST(SummaryDays, NoDayMarkedNoHatchExplained) {
  const std::string page = summaryHtml(fleetOfDays({{"2026-12-01", 30}, {"2026-12-02", 40}}));
  EXPECT_EQ(page.find("bar few"), std::string::npos);
  EXPECT_EQ(page.find("Hatched:"), std::string::npos);
}

TEST(SummaryDays, ManyDaysKeepTheirNumbersInTheBarsTitles) {
  // Too many bars for a number under each: the strip and the title still say it.
  std::vector<std::pair<std::string, std::uint64_t>> days;
  for (int d = 1; d <= 60; ++d) {
    char day[32];
    std::snprintf(day, sizeof day, "2026-%02d-%02d", 1 + (d - 1) / 28, 1 + (d - 1) % 28);
    days.push_back({day, static_cast<std::uint64_t>(d)});
  }
  const std::string page = summaryHtml(fleetOfDays(days));
  EXPECT_EQ(page.find("<text class=\"sessions\""), std::string::npos);
  for (const auto& [day, sessions] : days) {
    const std::string bar = barOf(page, day);
    EXPECT_NE(bar.find(" of " + std::to_string(sessions) + " succeeded"), std::string::npos) << bar;
    EXPECT_NE(bar.find("<rect class=\"sessions\""), std::string::npos) << bar;
  }
}

}  // namespace
}  // namespace bootrom_classify
