#include "summary_json_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "engine_table.h"
#include "enum_names.h"
#include "escaped_name.h"
#include "overall_verdict.h"
#include "pretty_json.h"
#include "rounded_share.h"
#include "summary_day_tables.h"
#include "summary_json.h"
#include "utc_time.h"

namespace bootrom_classify {

namespace {

// Writes pairs instead of an object, whose keys could only be strings: 5 entries of value 1 and 2
// of value 3 give [[1,5],[3,2]].
template <typename Value>
void histogram(PrettyJson& json, const Histogram<Value>& values) {
  json.array();
  for (const auto& [value, count] : values) {
    json.item().array();
    json.item().number(value);
    json.item().number(count);
    json.close();
  }
  json.close();
}

// An empty text stands for "not known" and becomes null, so a reader need not treat "" as a time.
void stringOrNull(PrettyJson& json, const std::string& text) {
  if (text.empty()) {
    json.null();
  } else {
    json.string(text);
  }
}

void strings(PrettyJson& json, const std::vector<std::string>& texts) {
  json.array();
  for (const std::string& text : texts) json.item().string(text);
  json.close();
}

// failed / uploads and the like: four decimals, from the counts alone.
void share(PrettyJson& json, std::uint64_t part, std::uint64_t whole) {
  if (const std::optional<double> rate = roundedShare(part, whole)) {
    json.real(*rate);
  } else {
    json.null();
  }
}

// Milliseconds become seconds, 1250 giving 1.25; an absent duration still writes null, because the
// key before it needs a value.
void seconds(PrettyJson& json, const std::optional<std::int64_t>& ms) {
  if (ms) {
    json.real(static_cast<double>(*ms) / 1000.0);
  } else {
    json.null();
  }
}

void uploadCounts(PrettyJson& json, const UploadStats& stats) {
  json.key("uploads").number(stats.uploads);
  json.key("attempts").number(stats.attempts);
  json.key("first_try").number(stats.firstTry);
  json.key("after_retry").number(stats.afterRetry);
  json.key("failed").number(stats.failed);
  json.key("cut_off").number(stats.cutOff);
}

void codeCounts(PrettyJson& json, const CodeStats& stats) {
  json.key("sessions").number(stats.sessions);
  json.key("failed_sessions").number(stats.failedSessions);
  json.key("outside_sessions").number(stats.outside);
}

void totals(PrettyJson& json, const SummaryTotals& totals) {
  json.object();
  json.key("captures").number(totals.captures);
  json.key("sessions").number(totals.sessions);
  json.key("sessions_by_verdict").object();
  for (const Verdict v : kVerdicts) {
    json.key(verdictName(v)).number(totals.sessionsByVerdict[static_cast<std::size_t>(v)]);
  }
  json.close();
  json.key("captures_not_succeeded").number(totals.lastNotSucceeded);
  json.key("captures_without_session").number(totals.withoutSession);
  json.key("lines").number(totals.lines);
  json.key("records").number(totals.records);
  json.key("unreadable_inputs").number(totals.unreadable);
  json.key("damaged_captures").number(totals.damaged);
  json.key("inputs_not_read").number(totals.notRead);
  json.key("problems").number(totals.problems);
  json.key("unnamed_files").number(totals.unnamedFiles);
  json.key("unnamed_error_codes").number(totals.unnamedErrorCodes);
  json.close();
}

void fileRow(PrettyJson& json, const FileRow& row) {
  const UploadStats& stats = row.stats;
  json.object();
  json.key("path").string(row.path);
  json.key("captures").number(row.captures);
  uploadCounts(json, stats);
  json.key("failure_rate");
  share(json, stats.failed, stats.uploads);
  json.key("attempts_of_successes").array();
  for (const auto& [attempts, successes] : stats.triesOfSuccesses) {
    json.item().object();
    json.key("attempts").number(attempts);
    json.key("successes").number(successes);
    json.close();
  }
  json.close();
  json.key("duration_seconds").object();
  // Tells how many durations the three quantiles below rest on; uploads without a duration are not
  // in the histogram.
  json.key("timed").number(histogramCount(stats.durationsMs));
  json.key("median");
  // The last two arguments are the quantile as a fraction: 1/2 for the median, 9/10 for p90 and
  // 1/1 for the largest value.
  seconds(json, quantileMillis(stats.durationsMs, 1, 2));
  json.key("p90");
  seconds(json, quantileMillis(stats.durationsMs, 9, 10));
  json.key("max");
  seconds(json, quantileMillis(stats.durationsMs, 1, 1));
  json.close();
  json.close();
}

void epochOrNull(PrettyJson& json, const std::optional<double>& epoch) {
  if (epoch) {
    json.real(*epoch);
  } else {
    json.null();
  }
}

void fileDayCounts(PrettyJson& json, const std::string& day, const std::string& path,
                   const FileDayStats& stats) {
  json.key("day").string(day);
  json.key("path").string(path);
  json.key("uploads").number(stats.uploads);
  json.key("failed").number(stats.failed);
}

void dayTables(PrettyJson& json, const DayTables& byDay) {
  json.key("files_by_day").array();
  for (const auto& [key, stats] : byDay.files) {
    json.item().object();
    fileDayCounts(json, key.first, key.second, stats);
    json.close();
  }
  json.close();
  json.key("codes_by_day").array();
  for (const auto& [key, sessions] : byDay.codes) {
    json.item().object();
    json.key("day").string(key.first);
    json.key("code").string(key.second);
    json.key("sessions").number(sessions);
    json.close();
  }
  json.close();
}

// The histograms go out whole because a merge needs them: the medians of two captures cannot be
// combined into the median of both, whereas their counts can be added.
void captureTables(PrettyJson& json, const CaptureSummary& capture) {
  json.key("files").array();
  for (const auto& [path, stats] : capture.files) {
    json.item().object();
    json.key("path").string(path);
    uploadCounts(json, stats);
    json.key("tries_of_successes");
    histogram(json, stats.triesOfSuccesses);
    json.key("durations_ms");
    histogram(json, stats.durationsMs);
    json.close();
  }
  json.close();
  json.key("error_codes").array();
  for (const auto& [code, stats] : capture.codes) {
    json.item().object();
    json.key("code").string(code);
    codeCounts(json, stats);
    json.close();
  }
  json.close();
  json.key("days").array();
  for (const auto& [day, stats] : capture.days) {
    json.item().object();
    json.key("day").string(day);
    json.key("sessions").number(stats.sessions);
    json.key("succeeded").number(stats.succeeded);
    json.close();
  }
  json.close();
}

// A capture's name and the bytes it held: what tells it from others in a merge.
void identity(PrettyJson& json, const CaptureSummary& capture) {
  json.key("name").string(escapedName(capture.name));
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(capture.content.crc32));
  json.key("content").object();
  json.key("bytes").number(capture.content.bytes);
  json.key("crc32").string(crc);
  json.close();
}

void bound(PrettyJson& json, const std::optional<std::int64_t>& ms) {
  if (ms) {
    json.string(utcMillisText(*ms));
  } else {
    json.null();
  }
}

// --since, --until: the period and the sessions it left out.
void period(PrettyJson& json, const FleetSummary& fleet) {
  json.key("period").object();
  json.key("since");
  bound(json, fleet.period()->sinceMs);
  json.key("before");
  bound(json, fleet.period()->untilMs);
  json.key("sessions_without_dated_start").number(fleet.periodLeftOut().undated);
  json.key("sessions_outside").number(fleet.periodLeftOut().outside);
  json.close();
}

// A capture's engine, and what the engines table takes from it; nothing without one.
void engineOf(PrettyJson& json, const CaptureSummary& capture) {
  if (!capture.engine) return;
  json.key("engine").string(*capture.engine);
  json.key("latest_dated");
  if (capture.latestDated) {
    json.object();
    json.key("start_ms").number(capture.latestDated->startMs);
    json.key("verdict").string(verdictName(capture.latestDated->verdict));
    json.close();
  } else {
    json.null();
  }
}

void engineRow(PrettyJson& json, const EngineRow& row) {
  json.object();
  json.key("engine").string(row.engine);
  json.key("latest_verdict");
  if (row.latest) {
    json.string(verdictName(*row.latest));
  } else {
    json.null();
  }
  json.key("latest_start");
  if (row.latestStartMs) {
    json.string(utcMillisText(*row.latestStartMs));
  } else {
    json.null();
  }
  json.key("latest_capture").string(escapedName(row.latestCapture));
  json.key("visits").number(row.visits);
  json.key("failing_visits").number(row.failingVisits);
  json.key("failed_files").array();
  for (const auto& [path, failed] : row.failedFiles) {
    json.item().object();
    json.key("path").string(path);
    json.key("failed").number(failed);
    json.close();
  }
  json.close();
  json.close();
}

void capture(PrettyJson& json, const CaptureSummary& capture) {
  json.object();
  identity(json, capture);
  json.key("lines").number(capture.lines);
  json.key("records").number(capture.records);
  json.key("sessions").number(capture.verdicts.size());
  json.key("last_verdict");
  if (capture.last()) {
    json.string(verdictName(*capture.last()));
  } else {
    json.null();
  }
  json.key("verdicts").array();
  for (const Verdict v : capture.verdicts) json.item().string(verdictName(v));
  json.close();
  json.key("first_time");
  stringOrNull(json, capture.firstTime);
  json.key("last_time");
  stringOrNull(json, capture.lastTime);
  json.key("first_epoch");
  epochOrNull(json, capture.firstEpoch);
  json.key("last_epoch");
  epochOrNull(json, capture.lastEpoch);
  json.key("failed_files").array();
  for (const auto& [path, stats] : capture.files) {
    if (stats.failed > 0) json.item().string(path);
  }
  json.close();
  json.key("problems");
  strings(json, capture.problems);
  json.key("unnamed_files").number(capture.unnamedFiles);
  json.key("unnamed_error_codes").number(capture.unnamedErrorCodes);
  engineOf(json, capture);
  captureTables(json, capture);
  dayTables(json, capture.byDay);
  json.close();
}

// Hands on what has been written once it is a piece's worth.
void handOn(std::string& out, const std::function<void(std::string_view)>& write) {
  // Called between whole rows, so a piece can exceed the limit by up to the length of the last
  // row.
  if (out.size() < kJsonPiece) return;
  write(out);
  // PrettyJson goes on appending to this same string, so it is emptied in place. The callback has
  // to use or copy the text before it returns, since its view points into this buffer.
  out.clear();
}

// One side of a baseline's row: its counts and the rate they make.
void periodShare(PrettyJson& json, const PeriodShare& share, const char* part, const char* whole,
                 const char* rate) {
  json.object();
  json.key(part).number(share.part);
  json.key(whole).number(share.whole);
  json.key(rate);
  bootrom_classify::share(json, share.part, share.whole);
  json.close();
}

void baselineRows(PrettyJson& json, const std::vector<BaselineRow>& rows, bool codes) {
  json.array();
  for (const BaselineRow& row : rows) {
    json.item().object();
    json.key(codes ? "code" : "path").string(row.key);
    for (const bool chosen : {false, true}) {
      json.key(chosen ? "chosen" : "baseline");
      if (codes) {
        periodShare(json, chosen ? row.chosen : row.baseline, "sessions_with_code", "sessions",
                    "rate");
      } else {
        periodShare(json, chosen ? row.chosen : row.baseline, "failed", "uploads", "failure_rate");
      }
    }
    json.key("change");
    const std::optional<double> change = rateChange(row);
    if (change) {
      json.real(*change);
    } else {
      json.null();
    }
    json.close();
  }
  json.close();
}

void baselineObject(PrettyJson& json, const Baseline& baseline) {
  json.object();
  json.key("period").string(periodText(baseline.baseline));
  json.key("chosen");
  if (baseline.chosen) {
    json.string(periodText(*baseline.chosen));
  } else {
    json.null();  // the days outside the baseline
  }
  json.key("files");
  baselineRows(json, baseline.files, false);
  json.key("error_codes");
  baselineRows(json, baseline.codes, true);
  json.close();
}

void tables(PrettyJson& json, std::string& out, const FleetSummary& fleet,
            const std::function<void(std::string_view)>& write) {
  json.key("files").array();
  for (const FileRow& row : fleet.fileRows()) {
    fileRow(json.item(), row);
    handOn(out, write);
  }
  json.close();
  json.key("error_codes").array();
  for (const CodeRow& row : fleet.codeRows()) {
    json.item().object();
    json.key("code").string(row.code);
    json.key("captures").number(row.captures);
    codeCounts(json, row.stats);
    json.close();
  }
  json.close();
  json.key("days").array();
  for (const DayRow& row : fleet.dayRows()) {
    json.item().object();
    json.key("day").string(row.day);
    json.key("sessions").number(row.stats.sessions);
    json.key("succeeded").number(row.stats.succeeded);
    json.key("success_rate");
    share(json, row.stats.succeeded, row.stats.sessions);
    json.close();
  }
  json.close();
  // Only a summary of captures with engines has the table.
  const std::vector<EngineRow> engines = engineRows(fleet);
  if (!engines.empty()) {
    json.key("engines").array();
    for (const EngineRow& row : engines) engineRow(json.item(), row);
    json.close();
  }
  json.key("files_by_day").array();
  for (const FileDayRow& row : fileDayRows(fleet)) {
    json.item().object();
    fileDayCounts(json, row.day, row.path, row.stats);
    json.key("failure_rate");
    share(json, row.stats.failed, row.stats.uploads);
    json.close();
    handOn(out, write);
  }
  json.close();
}

}  // namespace

void writeSummaryJson(const FleetSummary& fleet, const std::function<void(std::string_view)>& write,
                      const Baseline* baseline) {
  std::string out;
  PrettyJson json(out);
  json.object();
  json.key("summary").number(kSummaryFormat);
  json.key("exit_status").number(summaryExitStatus(fleet));
  json.key("complete").boolean(fleet.complete());
  json.key("cut_short");
  strings(json, fleet.cutShortBy());
  json.key("totals");
  totals(json, fleet.totals());
  if (fleet.period()) period(json, fleet);
  tables(json, out, fleet, write);
  if (baseline != nullptr) {
    json.key("baseline");
    baselineObject(json, *baseline);
  }
  json.key("captures").array();
  for (const CaptureSummary* c : fleet.captureRows()) {
    capture(json.item(), *c);
    handOn(out, write);
  }
  json.close();
  json.key("damaged").array();
  for (const auto& entry : fleet.damaged()) {
    json.item().object();
    identity(json, entry.second);
    json.key("problems");
    strings(json, entry.second.problems);
    if (entry.second.engine) json.key("engine").string(*entry.second.engine);
    json.close();
  }
  json.close();
  json.key("unreadable").array();
  for (const UnreadableInput& input : fleet.unreadable()) {
    json.item().object();
    json.key("name").string(escapedName(input.name));
    json.key("message").string(input.message);
    json.close();
  }
  json.close();
  json.key("not_read").array();
  for (const std::string& name : fleet.notRead()) json.item().string(escapedName(name));
  json.close();
  json.close();
  out += "\n";
  write(out);
}

}  // namespace bootrom_classify
