#include "summary_phrases.h"

#include <cstdio>

#include "enum_names.h"
#include "few_sessions.h"
#include "overall_verdict.h"
#include "report_phrases.h"

namespace bootrom_classify {

namespace {

std::string count(std::uint64_t n) { return std::to_string(n); }

// What the sound captures say.
std::string verdictOfCaptures(const SummaryTotals& totals) {
  if (totals.records == 0) {
    return totals.captures == 0 ? "no capture was read" : "no boot-ROM line was recognised";
  }
  if (totals.captures == totals.withoutSession) return "no download session in any capture";
  const std::uint64_t withSession = totals.captures - totals.withoutSession;
  if (totals.lastNotSucceeded == 0) {
    return withSession == 1
               ? "the capture's last download succeeded"
               : "every capture's last download succeeded (" + count(withSession) + " captures)";
  }
  return count(totals.lastNotSucceeded) + " of " + counted(withSession, "capture", "captures") +
         " did not end with a successful download";
}

}  // namespace

std::string cutShortReasons(const FleetSummary& fleet) {
  std::string out;
  for (const std::string& why : fleet.cutShortBy()) out += (out.empty() ? "" : " and ") + why;
  return out;
}

std::string summaryHeadline(const FleetSummary& fleet) {
  const SummaryTotals totals = fleet.totals();
  std::string out;
  if (!fleet.complete()) {
    out = "cut short (" + cutShortReasons(fleet);
    if (totals.notRead > 0) out += ", " + counted(totals.notRead, "input", "inputs") + " not read";
    out += "), of what was read: ";
  }
  out += verdictOfCaptures(totals);
  if (totals.damaged > 0) {
    out += "; " + counted(totals.damaged, "damaged capture", "damaged captures") + " not counted";
  }
  return out;
}

std::string sessionsLine(const SummaryTotals& totals) {
  std::string out = "sessions: " + count(totals.sessions);
  // Starts as the opening bracket and turns into a comma after the first verdict written, so six
  // failed sessions alone give "sessions: 6 (6 failed)". The bracket is closed at the end when
  // there are sessions at all.
  const char* separator = " (";
  for (const Verdict v : kVerdictsWorstFirst) {
    const std::uint64_t n = totals.sessionsByVerdict[static_cast<std::size_t>(v)];
    if (n == 0) continue;
    out += separator + count(n) + " " + verdictName(v);
    separator = ", ";
  }
  return totals.sessions > 0 ? out + ")" : out;
}

std::string readLine(const SummaryTotals& totals) {
  std::string out = "read " + counted(totals.lines, "line", "lines") + ", " +
                    counted(totals.records, "record", "records");
  if (totals.unreadable + totals.notRead > 0)
    out += "; " + counted(totals.unreadable + totals.notRead, "input", "inputs") + " not read";
  if (totals.damaged > 0)
    out += "; " + counted(totals.damaged, "damaged capture", "damaged captures");
  if (totals.problems > 0) out += "; " + counted(totals.problems, "problem", "problems");
  return out;
}

std::string percentText(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  char text[32];
  // One decimal, computed in floating point: 1 of 3 gives "33.3 %". The JSON form keeps four
  // decimals of the plain fraction instead.
  std::snprintf(text, sizeof text, "%.1f %%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string millisText(const std::optional<std::int64_t>& ms) {
  return ms ? formatDuration(static_cast<double>(*ms) / 1000.0) : "-";
}

const char* stateText(const CaptureSummary& capture) {
  return capture.last() ? verdictName(*capture.last()) : "no session";
}

// Weights each number of tries by how many uploads succeeded after that many: three at the first
// try and one at the second make 5 attempts for 4 successes, "1.25". Attempts of uploads that
// failed do not count.
std::string meanAttempts(const UploadStats& stats) {
  std::uint64_t successes = 0, attempts = 0;
  for (const auto& [tries, n] : stats.triesOfSuccesses) {
    successes += n;
    attempts += tries * n;
  }
  if (successes == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                static_cast<double>(attempts) / static_cast<double>(successes));
  return text;
}

std::vector<std::string> fileHeadings() {
  // The text form colours FAILED by its index, 5, so a column inserted before it means changing
  // that number too.
  return {"FILE",    "CAPTURES", "UPLOADS",  "FIRST TRY", "AFTER RETRY", "FAILED",
          "CUT OFF", "FAILURE",  "TRIES/OK", "MEDIAN",    "P90",         "MAX"};
}

std::vector<std::string> fileCells(const FileRow& row) {
  const UploadStats& s = row.stats;
  return {printable(row.path),
          count(row.captures),
          count(s.uploads),
          count(s.firstTry),
          count(s.afterRetry),
          count(s.failed),
          count(s.cutOff),
          percentText(s.failed, s.uploads),
          meanAttempts(s),
          millisText(quantileMillis(s.durationsMs, 1, 2)),
          millisText(quantileMillis(s.durationsMs, 9, 10)),
          millisText(quantileMillis(s.durationsMs, 1, 1))};
}

std::vector<std::string> codeHeadings() {
  return {"CODE", "CAPTURES", "SESSIONS", "FAILED SESSIONS", "OUTSIDE SESSIONS"};
}

std::vector<std::string> codeCells(const CodeRow& row) {
  return {"E" + printable(row.code), count(row.captures), count(row.stats.sessions),
          count(row.stats.failedSessions), count(row.stats.outside)};
}

std::string fewSessionsNote() {
  return "too few to compare (under " + count(kFewestSessionsToCompare) + " sessions)";
}

std::vector<std::string> dayHeadings() {
  return {"DAY (UTC)", "SESSIONS", "SUCCEEDED", "SHARE", "NOTE"};
}

std::vector<std::string> dayCells(const DayRow& row) {
  return {printable(row.day), count(row.stats.sessions), count(row.stats.succeeded),
          percentText(row.stats.succeeded, row.stats.sessions),
          tooFewToCompare(row.stats) ? fewSessionsNote() : ""};
}

std::vector<std::string> captureHeadings() {
  // The text form refers to these columns by index as well: 3 is the coloured state, and 3 to 6
  // are aligned left.
  return {"CAPTURE",    "SESSIONS",  "FAILED",           "LAST SESSION",
          "FIRST TIME", "LAST TIME", "FILES THAT FAILED"};
}

std::vector<std::string> captureCells(const CaptureSummary& capture) {
  std::string failed;
  for (const auto& [path, stats] : capture.files) {
    // The cell names just the files with a failure, joined by commas, the same choice as
    // "failed_files" in the JSON document.
    if (stats.failed == 0) continue;
    if (!failed.empty()) failed += ", ";
    failed += printable(path);
  }
  return {printable(capture.name),
          count(capture.verdicts.size()),
          count(capture.sessionsWith(Verdict::Failed)),
          stateText(capture),
          capture.firstTime.empty() ? "-" : shownTime(capture.firstTime),
          capture.lastTime.empty() ? "-" : shownTime(capture.lastTime),
          failed.empty() ? "-" : failed};
}

}  // namespace bootrom_classify
