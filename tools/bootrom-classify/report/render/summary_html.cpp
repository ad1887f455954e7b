#include "summary_html.h"

#include <algorithm>
#include <functional>

#include "engine_cells.h"
#include "few_sessions.h"
#include "html_markup.h"
#include "period_note.h"
#include "summary_day_tables.h"
#include "summary_heat_map.h"
#include "summary_html_assets.h"
#include "summary_phrases.h"

namespace bootrom_classify {

namespace {

using html::escaped;
using html::number;

// The latest days that the chart of days draws.
constexpr std::size_t kChartDays = 120;

// Shortens a label from the front, so that the end of a path stays readable. `most` counts bytes,
// with the ellipsis taken as one, and must be at least 1.
std::string tail(const std::string& text, std::size_t most) {
  if (text.size() <= most) return text;
  // For 40 bytes and a limit of 30 this starts at byte 11 and keeps 29. The loop then moves past
  // UTF-8 continuation bytes (10xxxxxx), so that the cut never leaves half a character at the
  // start.
  std::size_t from = text.size() - (most - 1);
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return "\xE2\x80\xA6" + text.substr(from);  // an ellipsis before the end of a long name
}

// "12-22" of "2026-12-22"; a day in another form whole.
std::string monthAndDay(const std::string& day) { return day.size() == 10 ? day.substr(5) : day; }

// One row of barChart. The two counts are added for the figure at the end of the bar, so nothing
// may be counted in both.
struct Bar {
  std::string label;
  std::uint64_t strong;  // drawn first, in `strongClass`
  std::uint64_t weak;    // after it, in `weakClass`
};

// Horizontal bars, one a row, scaled to the longest.
std::string barChart(const std::vector<Bar>& bars, const char* strongClass, const char* weakClass,
                     const char* id) {
  // Widths in SVG units: names end within the first 200, bars take up to 300, and the 50 added to
  // the total leave room for the figure after the longest bar.
  constexpr double kLabel = 200, kBars = 300, kRow = 20;
  // Starts at 1 so that bars that are all zero are not divided by zero.
  std::uint64_t most = 1;
  for (const Bar& bar : bars) most = std::max(most, bar.strong + bar.weak);
  const double height = kRow * static_cast<double>(bars.size()) + 4;
  std::string out = "<svg id=\"" + std::string(id) + "\" viewBox=\"0 0 " +
                    number(kLabel + kBars + 50) + " " + number(height) + "\" width=\"" +
                    number(kLabel + kBars + 50) + "\" role=\"img\">";
  double y = 2;
  for (const Bar& bar : bars) {
    // With a longest bar of 10, counts of 4 and 1 become 120 and 30 wide: the second part starts
    // at 320 and the figure stands at 354.
    const double strong = kBars * static_cast<double>(bar.strong) / static_cast<double>(most);
    const double weak = kBars * static_cast<double>(bar.weak) / static_cast<double>(most);
    // The tooltip has the whole label, which the text beside the bar may show shortened.
    out += "<g class=\"bar\"><title>" + escaped(bar.label) + ": " + std::to_string(bar.strong) +
           " / " + std::to_string(bar.weak) + "</title>";
    out += "<text x=\"" + number(kLabel - 6) + "\" y=\"" + number(y + 13) +
           "\" text-anchor=\"end\">" + escaped(tail(bar.label, 30)) + "</text>";
    out += "<rect class=\"" + std::string(strongClass) + "\" x=\"" + number(kLabel) + "\" y=\"" +
           number(y + 2) + "\" width=\"" + number(strong) + "\" height=\"14\"/>";
    out += "<rect class=\"" + std::string(weakClass) + "\" x=\"" + number(kLabel + strong) +
           "\" y=\"" + number(y + 2) + "\" width=\"" + number(weak) + "\" height=\"14\"/>";
    out += "<text class=\"muted\" x=\"" + number(kLabel + strong + weak + 4) + "\" y=\"" +
           number(y + 13) + "\">" + std::to_string(bar.strong + bar.weak) + "</text></g>";
    y += kRow;
  }
  return out + "</svg>";
}

// An empty `chart` marks a figure with nothing to draw, and `legend` then says why. Caption, chart
// and legend go in unescaped, so they must be markup already.
std::string figure(const char* caption, const std::string& chart, const char* legend) {
  return "<figure><figcaption>" + std::string(caption) + "</figcaption>" + chart + "<p class=\"" +
         (chart.empty() ? "empty" : "legend") + "\">" + legend + "</p></figure>";
}

std::string filesChart(const std::vector<FileRow>& rows) {
  std::vector<Bar> bars;
  for (const FileRow& row : rows) {
    // Stops at the first file without failures instead of skipping it, which is right only while
    // fileRows puts the files with failures first.
    if (bars.size() == kChartBars || row.stats.failed + row.stats.cutOff == 0) break;
    bars.push_back({row.path, row.stats.failed, row.stats.cutOff});
  }
  if (bars.empty()) return figure("Failures per firmware file", "", "No upload failed.");
  return figure("Failures per firmware file", barChart(bars, "failed", "cut", "chart-files"),
                "Red: uploads that failed and were not recovered; amber: cut off.");
}

std::string codesChart(const std::vector<CodeRow>& rows) {
  std::vector<Bar> bars;
  for (const CodeRow& row : rows) {
    if (bars.size() == kChartBars) break;
    // The failed sessions are part of all the sessions with the code, so the rest is the
    // difference: 5 sessions with 2 failed give 2 and 3. Codes without a failed session get a bar
    // too, unlike files in filesChart.
    bars.push_back(
        {"E" + row.code, row.stats.failedSessions, row.stats.sessions - row.stats.failedSessions});
  }
  if (bars.empty()) return figure("Error codes", "", "No error code in any session.");
  return figure("Error codes", barChart(bars, "failed", "sessions", "chart-codes"),
                "Sessions with the code: red those that failed, grey the others.");
}

// The chart of days: above, each day's share of sessions that succeeded; below it, a strip
// of each day's sessions to the scale of the busiest, with the number where it has room. A
// day too few to compare (few_sessions.h) is hatched, its number in the colour of trouble.
constexpr double kShareHeight = 120, kDaysWidth = 520, kDaysLeft = 30;
constexpr double kStripTop = 144, kStripHeight = 26;
constexpr double kStepForNumbers = 20;  // the narrowest step that has room for a day's number

std::string dayBar(const DayRow& row, double x, double width, std::uint64_t busiest,
                   bool numbered) {
  const DayStats& stats = row.stats;
  const bool few = tooFewToCompare(stats);
  const double share = stats.sessions == 0 ? 0
                                           : static_cast<double>(stats.succeeded) /
                                                 static_cast<double>(stats.sessions);
  const double strip =
      kStripHeight * static_cast<double>(stats.sessions) / static_cast<double>(busiest);
  std::string out = few ? "<g class=\"bar few\">" : "<g class=\"bar\">";
  out += "<title>" + escaped(row.day) + ": " + std::to_string(stats.succeeded) + " of " +
         std::to_string(stats.sessions) + " succeeded" + (few ? "; " + fewSessionsNote() : "") +
         "</title>";
  out += "<rect class=\"back\" x=\"" + number(x) + "\" y=\"4\" width=\"" + number(width) +
         "\" height=\"" + number(kShareHeight) + "\"/>";
  out += "<rect class=\"ok\" x=\"" + number(x) + "\" y=\"" +
         number(4 + kShareHeight * (1 - share)) + "\" width=\"" + number(width) + "\" height=\"" +
         number(kShareHeight * share) + "\"/>";
  out += "<rect class=\"sessions\" x=\"" + number(x) + "\" y=\"" +
         number(kStripTop + kStripHeight - strip) + "\" width=\"" + number(width) + "\" height=\"" +
         number(strip) + "\"/>";
  if (numbered) {
    out += "<text class=\"sessions\" x=\"" + number(x + width / 2) + "\" y=\"" +
           number(kStripTop - 4) + "\" text-anchor=\"middle\">" + std::to_string(stats.sessions) +
           "</text>";
  }
  return out + "</g>";
}

std::string daysLegend(bool cut, bool numbered, bool anyFew) {
  std::string out = "Green: the share of sessions that succeeded";
  if (cut)
    out += ", the latest " + std::to_string(kChartDays) + " days (every day is in the table)";
  out += numbered ? "; grey below it: the day's sessions, their number above."
                  : "; grey below it: the day's sessions.";
  if (anyFew) {
    out += " Hatched: fewer than " + std::to_string(kFewestSessionsToCompare) +
           " sessions, too few to compare.";
  }
  return out;
}

std::string daysChart(const std::vector<DayRow>& all) {
  if (all.empty()) return figure("Success per day", "", "No time stamp with a date.");
  const std::size_t first = all.size() > kChartDays ? all.size() - kChartDays : 0;
  const std::vector<DayRow> rows(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  const double step = std::min(40.0, kDaysWidth / static_cast<double>(rows.size()));
  const bool numbered = step >= kStepForNumbers;
  std::uint64_t busiest = 1;
  bool anyFew = false;
  for (const DayRow& row : rows) {
    busiest = std::max(busiest, row.stats.sessions);
    anyFew = anyFew || tooFewToCompare(row.stats);
  }
  const double labels = kStripTop + kStripHeight + 16;
  std::string out = "<svg id=\"chart-days\" viewBox=\"0 0 " + number(kDaysWidth + 40) + " " +
                    number(labels + 10) + "\" width=\"" + number(kDaysWidth + 40) +
                    "\" role=\"img\"><defs><pattern id=\"few-hatch\" width=\"6\" height=\"6\" "
                    "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
                    "<rect width=\"2.5\" height=\"6\"/></pattern></defs>";
  double x = kDaysLeft;
  for (const DayRow& row : rows) {
    out += dayBar(row, x, step * 0.8, busiest, numbered);
    x += step;
  }
  out += "<text class=\"muted\" x=\"0\" y=\"12\">100%</text>";
  out += "<text class=\"muted\" x=\"0\" y=\"" + number(kShareHeight + 4) + "\">0%</text>";
  // Few days: each bar its month and day; many: the first and the last date.
  if (rows.size() <= 14) {
    double at = kDaysLeft + step * 0.4;
    for (const DayRow& row : rows) {
      out += "<text x=\"" + number(at) + "\" y=\"" + number(labels) + "\" text-anchor=\"middle\">" +
             escaped(monthAndDay(row.day)) + "</text>";
      at += step;
    }
  } else {
    out += "<text x=\"" + number(kDaysLeft) + "\" y=\"" + number(labels) + "\">" +
           escaped(rows.front().day) + "</text>";
    out += "<text x=\"" + number(x - step * 0.2) + "\" y=\"" + number(labels) +
           "\" text-anchor=\"end\">" + escaped(rows.back().day) + "</text>";
  }
  return figure("Success per day (UTC)", out + "</svg>",
                daysLegend(first > 0, numbered, anyFew).c_str());
}

// Markup (already escaped) with a break opportunity after each '/', so that a path that
// must wrap in a narrow column wraps between its folders rather than inside a name.
std::string withPathBreaks(const std::string& markup) {
  std::string out;
  for (const char c : markup) {
    out += c;
    if (c == '/') out += "<wbr>";
  }
  return out;
}

std::string rowMarkup(const std::vector<std::string>& cells, const std::string& stateClass,
                      std::size_t stateColumn) {
  std::string out = "<tr>";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    out += i == stateColumn ? "<td class=\"" + stateClass + "\">" : "<td>";
    out += withPathBreaks(escaped(cells[i])) + "</td>";
  }
  return out + "</tr>";
}

std::string headingMarkup(const std::vector<std::string>& headings) {
  std::string out = "<thead><tr>";
  for (const std::string& heading : headings) out += "<th>" + escaped(heading) + "</th>";
  return out + "</tr></thead>";
}

// A table of `count` rows: the first kShownRows shown, the rest in a closed <details>.
std::string table(const char* id, const char* title, const std::vector<std::string>& headings,
                  std::size_t count, const std::function<std::string(std::size_t)>& row) {
  // A table without rows leaves out its whole section, heading included.
  if (count == 0) return "";
  std::string out = "<section id=\"" + std::string(id) + "\"><h2>" + title + "</h2><table>" +
                    headingMarkup(headings) + "<tbody>";
  for (std::size_t i = 0; i < std::min(count, kShownRows); ++i) out += row(i);
  out += "</tbody></table>";
  if (count > kShownRows) {
    // The remaining rows sit outside the first table, so they need a table of their own, with the
    // headings repeated.
    out += "<details class=\"more\"><summary>" + std::to_string(count - kShownRows) +
           " more rows</summary><table>" + headingMarkup(headings) + "<tbody>";
    for (std::size_t i = kShownRows; i < count; ++i) out += row(i);
    out += "</tbody></table></details>";
  }
  return out + "</section>";
}

std::string totalsMarkup(const SummaryTotals& totals) {
  const auto box = [](std::uint64_t n, const char* what) {
    return "<div><b>" + std::to_string(n) + "</b><span>" + what + "</span></div>";
  };
  return "<div class=\"totals\">" + box(totals.captures, "captures") +
         box(totals.lastNotSucceeded, "did not end with a success") +
         box(totals.sessions, "download sessions") +
         box(totals.sessionsByVerdict[static_cast<std::size_t>(Verdict::Failed)],
             "sessions failed") +
         box(totals.records, "records") +
         box(totals.unreadable + totals.notRead, "inputs not read") +
         (totals.damaged > 0 ? box(totals.damaged, "damaged captures, not counted") : "") +
         "</div>";
}

// The files by day (the heat map, then its table) and the comparison with a baseline.
std::string dayTablesMarkup(const FleetSummary& fleet, const Baseline* baseline) {
  const std::vector<FileDayRow> fileDays = fileDayRows(fleet);
  std::string out = fileDayHeatMap(fileDays);
  out += table("files-by-day", "Firmware files by day", fileDayHeadings(), fileDays.size(),
               [&](std::size_t i) { return rowMarkup(fileDayCells(fileDays[i]), "", SIZE_MAX); });
  if (baseline == nullptr) return out;
  const std::string title = escaped(baselineTitle(*baseline)) + ", biggest rise first";
  for (const bool codes : {false, true}) {
    const std::vector<BaselineRow>& rows = codes ? baseline->codes : baseline->files;
    const std::string heading =
        (codes ? "Error codes, sessions with the code: " : "Firmware files, failed uploads: ") +
        title;
    out += "<section id=\"" + std::string(codes ? "baseline-codes" : "baseline-files") + "\"><h2>" +
           heading + "</h2>";
    if (rows.empty()) {
      out += "<p class=\"empty\">None in either period.</p></section>";
      continue;
    }
    out += "<table>" + headingMarkup(baselineHeadings(codes ? "CODE" : "FILE")) + "<tbody>";
    for (const BaselineRow& row : rows) {
      out += rowMarkup(baselineCells(row, codes), "few-note", tooFewToCompare(row) ? 4 : SIZE_MAX);
    }
    out += "</tbody></table></section>";
  }
  return out;
}

std::string tablesMarkup(const FleetSummary& fleet, const Baseline* baseline) {
  const std::vector<FileRow> files = fleet.fileRows();
  const std::vector<CodeRow> codes = fleet.codeRows();
  const std::vector<DayRow> days = fleet.dayRows();
  const std::vector<const CaptureSummary*> captures = fleet.captureRows();
  std::string out =
      "<div class=\"charts\">" + filesChart(files) + codesChart(codes) + daysChart(days) + "</div>";
  out += table("files", "Firmware files, most failures first", fileHeadings(), files.size(),
               [&](std::size_t i) { return rowMarkup(fileCells(files[i]), "", SIZE_MAX); });
  out += table("codes", "Error codes, most failed sessions first", codeHeadings(), codes.size(),
               [&](std::size_t i) { return rowMarkup(codeCells(codes[i]), "", SIZE_MAX); });
  out += table("days", "Sessions by day", dayHeadings(), days.size(),
               [&](std::size_t i) { return rowMarkup(dayCells(days[i]), "", SIZE_MAX); });
  const std::vector<EngineRow> engines = engineRows(fleet);
  out += table("engines", engineTitle(fleet).c_str(), engineHeadings(), engines.size(),
               [&](std::size_t i) {
                 const std::string state = "state-" + html::cssName(latestText(engines[i]));
                 return rowMarkup(engineCells(engines[i]), state, kEngineStateColumn);
               });
  out += dayTablesMarkup(fleet, baseline);
  out += table("captures", "Captures, worst first", captureHeadings(), captures.size(),
               [&](std::size_t i) {
                 const std::string state = "state-" + html::cssName(stateText(*captures[i]));
                 return rowMarkup(captureCells(*captures[i]), state, 3);
               });
  return out;
}

// A list of `items` under `title`: the first kShownRows shown, the rest in a closed
// <details>, as in the tables.
std::string listSection(const char* id, const char* title, const std::vector<std::string>& items) {
  if (items.empty()) return "";
  const auto list = [&](std::size_t from, std::size_t to) {
    std::string out = "<ul class=\"unreadable\">";
    for (std::size_t i = from; i < to; ++i) out += "<li>" + items[i] + "</li>";
    return out + "</ul>";
  };
  std::string out = "<section id=\"" + std::string(id) + "\"><h2>" + title + "</h2>" +
                    list(0, std::min(items.size(), kShownRows));
  if (items.size() > kShownRows) {
    out += "<details class=\"more\"><summary>" + std::to_string(items.size() - kShownRows) +
           " more</summary>" + list(kShownRows, items.size()) + "</details>";
  }
  return out + "</section>";
}

// The captures not counted and the inputs not read, each with what happened.
std::string troubleMarkup(const FleetSummary& fleet) {
  std::vector<std::string> damaged;
  for (const auto& [name, capture] : fleet.damaged()) {
    std::string item = "<b>" + escaped(name) + "</b>";
    for (const std::string& problem : capture.problems) item += "<br>" + escaped(problem);
    damaged.push_back(std::move(item));
  }
  std::vector<std::string> unread;
  for (const UnreadableInput& input : fleet.unreadable()) unread.push_back(escaped(input.message));
  for (const std::string& name : fleet.notRead()) {
    unread.push_back("<b>" + escaped(name) + "</b>: " + kNotReadReason);
  }
  return listSection("damaged", "Damaged captures, not counted", damaged) +
         listSection("unreadable", "Not read", unread);
}

}  // namespace

std::string summaryHtml(const FleetSummary& fleet, const Baseline* baseline) {
  const SummaryTotals totals = fleet.totals();
  const bool trouble = totals.unreadable + totals.notRead + totals.damaged > 0 || !fleet.complete();
  const char* tone = totals.lastNotSucceeded > 0 || trouble     ? "bad"
                     : totals.captures == totals.withoutSession ? "none"
                                                                : "ok";
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Fleet summary: " +
      escaped(summaryHeadline(fleet)) + "</title><style>" + kSummaryStyle +
      "</style></head><body><main>";
  out += "<header id=\"headline\" class=\"" + std::string(tone) + "\"><h1>" +
         escaped(summaryHeadline(fleet)) + "</h1><p>" + escaped(sessionsLine(totals)) + "; " +
         escaped(readLine(totals)) + "</p>" +
         (fleet.period() ? "<p id=\"period\">" + escaped(periodNote(fleet)) + "</p>" : "") +
         "</header>";
  out += totalsMarkup(totals);
  out += tablesMarkup(fleet, baseline);
  out += troubleMarkup(fleet);
  return out + "</main><script>" + kSummaryScript + "</script></body></html>\n";
}

}  // namespace bootrom_classify
