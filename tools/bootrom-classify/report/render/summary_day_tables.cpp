#include "summary_day_tables.h"

#include <cstdio>

#include "few_sessions.h"
#include "report_phrases.h"
#include "summary_phrases.h"

namespace bootrom_classify {

namespace {

// A compared period is whole days: a beginning is its first day, an end follows its last.
std::string bound(std::int64_t ms, bool end) {
  return dayTextOf(static_cast<double>(end ? ms - 1 : ms) / 1000.0);
}

std::string shareText(const PeriodShare& share) {
  return std::to_string(share.part) + " of " + std::to_string(share.whole) + " (" +
         percentText(share.part, share.whole) + ")";
}

}  // namespace

std::vector<std::string> fileDayHeadings() {
  return {"DAY (UTC)", "FILE", "UPLOADS", "FAILED", "FAILURE RATE", "NOTE"};
}

std::string fewUploadsNote() {
  return "too few to compare (under " + std::to_string(kFewestSessionsToCompare) + " uploads)";
}

std::vector<std::string> fileDayCells(const FileDayRow& row) {
  return {printable(row.day),
          printable(row.path),
          std::to_string(row.stats.uploads),
          std::to_string(row.stats.failed),
          percentText(row.stats.failed, row.stats.uploads),
          tooFewToCompare(row.stats.uploads) ? fewUploadsNote() : ""};
}

std::string periodText(const Period& period) {
  return (period.begin == kOpenStart ? std::string() : bound(period.begin, false)) + ".." +
         (period.end == kOpenEnd ? std::string() : bound(period.end, true));
}

std::string baselineTitle(const Baseline& baseline) {
  return (baseline.chosen ? periodText(*baseline.chosen) : std::string("the other days")) +
         " against the baseline " + periodText(baseline.baseline);
}

std::vector<std::string> baselineHeadings(const char* what) {
  return {what, "BASELINE", "CHOSEN", "CHANGE", "NOTE"};
}

bool tooFewToCompare(const BaselineRow& row) {
  return tooFewToCompare(row.baseline.whole) || tooFewToCompare(row.chosen.whole);
}

std::string changeText(const BaselineRow& row) {
  const std::optional<double> change = rateChange(row);
  if (!change) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f points", *change * 100.0);
  return text;
}

std::vector<std::string> baselineCells(const BaselineRow& row, bool code) {
  return {code ? "E" + printable(row.key) : printable(row.key), shareText(row.baseline),
          shareText(row.chosen), changeText(row),
          tooFewToCompare(row)
              ? "too few to compare (under " + std::to_string(kFewestSessionsToCompare) +
                    (code ? " sessions)" : " uploads)")
              : ""};
}

}  // namespace bootrom_classify
