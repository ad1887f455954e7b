#include "session_period.h"

#include <algorithm>
#include <cmath>

#include "checked_count.h"
#include "period.h"

namespace bootrom_classify {

namespace {

// What UploadStats::add counts of a file of a session, from its row.
void addUpload(UploadStats& stats, const UploadRow& upload) {
  ++stats.uploads;
  addCount(stats.attempts, upload.attempts);
  switch (upload.outcome) {
    case Outcome::Ok:
      ++(upload.attempts == 1 ? stats.firstTry : stats.afterRetry);
      ++stats.triesOfSuccesses[upload.attempts];
      if (upload.seconds) ++stats.durationsMs[std::llround(*upload.seconds * 1000.0)];
      break;
    case Outcome::Failed:
      ++stats.failed;
      break;
    case Outcome::Incomplete:
      ++stats.cutOff;
      break;
  }
}

// What CaptureSummary::addSession adds of a session, from its row.
void addSessionRow(CaptureSummary& share, const SessionRow& row, std::int64_t startMs) {
  share.verdicts.push_back(row.verdict);
  if (share.firstTime.empty()) {
    share.firstTime = row.start.text;
    share.firstEpoch = row.start.epoch;
  }
  if (!row.end.text.empty()) {
    share.lastTime = row.end.text;
    share.lastEpoch = row.end.epoch;
  }
  // A session in a period has a dated start; a day outside the four-digit years has no
  // text, and is in no table by day, as DayTables::addSession counts it.
  const std::string dayText = dayTextOf(*row.start.epoch);
  for (const UploadRow& upload : row.uploads) {
    addUpload(share.files[upload.path], upload);
    if (dayText.empty()) continue;
    FileDayStats& byDay = share.byDay.files[{dayText, upload.path}];
    ++byDay.uploads;
    if (upload.outcome == Outcome::Failed) ++byDay.failed;
  }
  addCount(share.unnamedFiles, row.unlistedFiles);
  const bool failed = row.verdict == Verdict::Failed;
  std::vector<const std::string*> seen;
  for (const SessionCodeRow& code : row.codes) {
    if (std::any_of(seen.begin(), seen.end(),
                    [&](const std::string* met) { return *met == code.code; })) {
      continue;
    }
    seen.push_back(&code.code);
    CodeStats& stats = share.codes[code.code];
    ++stats.sessions;
    if (failed) ++stats.failedSessions;
    if (!dayText.empty()) ++share.byDay.codes[{dayText, code.code}];
  }
  if (!dayText.empty()) {
    DayStats& day = share.days[dayText];
    ++day.sessions;
    if (row.verdict == Verdict::Succeeded) ++day.succeeded;
  }
  if (!share.latestDated || startMs >= share.latestDated->startMs) {
    share.latestDated = DatedVerdict{startMs, row.verdict};
  }
}

}  // namespace

PeriodCounts& PeriodCounts::operator+=(const PeriodCounts& other) {
  addCount(undated, other.undated);
  addCount(outside, other.outside);
  return *this;
}

std::optional<CaptureSummary> periodShare(const CaptureSummary& capture,
                                          const SessionPeriod& period, PeriodCounts& left) {
  if (!capture.problems.empty()) return capture;
  CaptureSummary share;
  share.name = capture.name;
  share.content = capture.content;
  share.lines = capture.lines;
  share.records = capture.records;
  share.engine = capture.engine;
  for (const SessionRow& row : capture.sessionRows) {
    const std::optional<std::int64_t> ms = row.start.kind == StampKind::Dated && row.start.epoch
                                               ? epochMillis(*row.start.epoch)
                                               : std::nullopt;
    if (!ms) {
      ++left.undated;
    } else if (!period.holds(*ms)) {
      ++left.outside;
    } else {
      addSessionRow(share, row, *ms);
    }
  }
  if (share.verdicts.empty()) return std::nullopt;
  return share;
}

}  // namespace bootrom_classify
