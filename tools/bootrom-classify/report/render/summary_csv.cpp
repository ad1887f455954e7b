#include "summary_csv.h"

#include <nlohmann/json.hpp>

#include "enum_names.h"
#include "report_phrases.h"
#include "rounded_share.h"

namespace bootrom_classify {

namespace {

// A row being written: cells joined by commas, ended by CRLF.
class CsvRow {
 public:
  explicit CsvRow(std::string& out) : out(out) {}
  ~CsvRow() { out += "\r\n"; }
  CsvRow(const CsvRow&) = delete;
  CsvRow& operator=(const CsvRow&) = delete;
  CsvRow& text(std::string_view value) { return cell(csvText(value)); }
  CsvRow& count(std::uint64_t value) { return cell(std::to_string(value)); }
  CsvRow& number(const std::optional<double>& value) {
    return cell(value ? nlohmann::json(*value).dump() : std::string());
  }
  CsvRow& rate(std::uint64_t part, std::uint64_t whole) {
    return number(roundedShare(part, whole));
  }
  CsvRow& millis(const std::optional<std::int64_t>& ms) {
    return number(ms ? std::optional<double>(static_cast<double>(*ms) / 1000.0) : std::nullopt);
  }
  CsvRow& cell(const std::string& value) {
    if (!first) out += ',';
    first = false;
    out += value;
    return *this;
  }

 private:
  std::string& out;
  bool first = true;
};

void header(std::string& out, std::initializer_list<const char*> names) {
  CsvRow row(out);
  for (const char* name : names) row.cell(name);
}

void files(std::string& out, const FleetSummary& fleet) {
  header(out, {"path", "captures", "uploads", "attempts", "first_try", "after_retry", "failed",
               "cut_off", "failure_rate", "median_seconds", "p90_seconds", "max_seconds"});
  for (const FileRow& r : fleet.fileRows()) {
    const UploadStats& s = r.stats;
    CsvRow(out)
        .text(r.path)
        .count(r.captures)
        .count(s.uploads)
        .count(s.attempts)
        .count(s.firstTry)
        .count(s.afterRetry)
        .count(s.failed)
        .count(s.cutOff)
        .rate(s.failed, s.uploads)
        .millis(quantileMillis(s.durationsMs, 1, 2))
        .millis(quantileMillis(s.durationsMs, 9, 10))
        .millis(quantileMillis(s.durationsMs, 1, 1));
  }
}

void codes(std::string& out, const FleetSummary& fleet) {
  header(out, {"code", "captures", "sessions", "failed_sessions", "outside_sessions"});
  for (const CodeRow& r : fleet.codeRows()) {
    CsvRow(out)
        .text(r.code)
        .count(r.captures)
        .count(r.stats.sessions)
        .count(r.stats.failedSessions)
        .count(r.stats.outside);
  }
}

void days(std::string& out, const FleetSummary& fleet) {
  header(out, {"day", "sessions", "succeeded", "success_rate"});
  for (const DayRow& r : fleet.dayRows()) {
    CsvRow(out)
        .text(r.day)
        .count(r.stats.sessions)
        .count(r.stats.succeeded)
        .rate(r.stats.succeeded, r.stats.sessions);
  }
}

void filesByDay(std::string& out, const FleetSummary& fleet) {
  header(out, {"day", "path", "uploads", "failed", "failure_rate"});
  for (const FileDayRow& r : fileDayRows(fleet)) {
    CsvRow(out)
        .text(r.day)
        .text(r.path)
        .count(r.stats.uploads)
        .count(r.stats.failed)
        .rate(r.stats.failed, r.stats.uploads);
  }
}

void captures(std::string& out, const FleetSummary& fleet) {
  header(out, {"name", "sessions", "failed_sessions", "last_verdict", "first_time", "first_epoch",
               "last_time", "last_epoch"});
  for (const CaptureSummary* c : fleet.captureRows()) {
    CsvRow(out)
        .text(c->name)
        .count(c->verdicts.size())
        .count(c->sessionsWith(Verdict::Failed))
        .cell(c->last() ? csvText(verdictName(*c->last())) : std::string())
        .text(c->firstTime)
        .number(c->firstEpoch)
        .text(c->lastTime)
        .number(c->lastEpoch);
  }
}

void baselineRows(std::string& out, const std::vector<BaselineRow>& rows, bool codes) {
  if (codes) {
    header(out, {"code", "baseline_sessions_with_code", "baseline_sessions", "baseline_rate",
                 "chosen_sessions_with_code", "chosen_sessions", "chosen_rate", "change"});
  } else {
    header(out, {"path", "baseline_failed", "baseline_uploads", "baseline_failure_rate",
                 "chosen_failed", "chosen_uploads", "chosen_failure_rate", "change"});
  }
  for (const BaselineRow& r : rows) {
    CsvRow(out)
        .text(r.key)
        .count(r.baseline.part)
        .count(r.baseline.whole)
        .rate(r.baseline.part, r.baseline.whole)
        .count(r.chosen.part)
        .count(r.chosen.whole)
        .rate(r.chosen.part, r.chosen.whole)
        .number(rateChange(r));
  }
}

}  // namespace

std::optional<SummaryTable> summaryTableNamed(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSummaryTableNames); ++i) {
    if (name == kSummaryTableNames[i]) return static_cast<SummaryTable>(i);
  }
  return std::nullopt;
}

std::string csvText(std::string_view text) {
  const std::string shown = printable(text);
  std::string cell = "\"";
  if (!shown.empty() && std::string_view("=+-@\t\r").find(shown.front()) != std::string_view::npos)
    cell += '\'';
  for (const char c : shown) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

std::string summaryCsv(const FleetSummary& fleet, SummaryTable table, const Baseline* baseline) {
  std::string out;
  switch (table) {
    case SummaryTable::Files:
      files(out, fleet);
      break;
    case SummaryTable::ErrorCodes:
      codes(out, fleet);
      break;
    case SummaryTable::Days:
      days(out, fleet);
      break;
    case SummaryTable::FilesByDay:
      filesByDay(out, fleet);
      break;
    case SummaryTable::Captures:
      captures(out, fleet);
      break;
    case SummaryTable::BaselineFiles:
    case SummaryTable::BaselineCodes:
      if (baseline != nullptr) {
        baselineRows(out, table == SummaryTable::BaselineCodes ? baseline->codes : baseline->files,
                     table == SummaryTable::BaselineCodes);
      }
      break;
  }
  return out;
}

}  // namespace bootrom_classify
