#include "session_row.h"

#include "capture_summary.h"

namespace bootrom_classify {

namespace {

// A stamp with a date has seconds since the epoch; the forms without one stay below a
// year (as dayOf() tells them apart).
constexpr double kFirstDated = 365.0 * 86400.0;

std::vector<SessionCodeRow> errorCodes(const std::vector<Event>& events) {
  std::vector<SessionCodeRow> rows;
  for (const Event& event : events) {
    if (event.kind != EventKind::ErrorCode) continue;
    rows.push_back({wellFormedUtf8(event.code), wellFormedUtf8(event.detail), rowTimeOf(event.at)});
  }
  return rows;
}

}  // namespace

const char* stampKindName(StampKind kind) {
  switch (kind) {
    case StampKind::Dated:
      return "dated";
    case StampKind::TimeOfDay:
      return "time of day";
    case StampKind::Undated:
      return "undated";
    case StampKind::None:
      break;
  }
  return "";
}

RowTime rowTimeOf(const Point& point) {
  RowTime time;
  time.line = point.line;
  time.text = wellFormedUtf8(point.time);
  if (!point.seconds) return time;
  if (point.daily) {
    time.kind = StampKind::TimeOfDay;
  } else if (*point.seconds < kFirstDated) {
    time.kind = StampKind::Undated;
  } else {
    time.kind = StampKind::Dated;
    time.epoch = point.seconds;
  }
  return time;
}

SessionRow sessionRowOf(const Session& session) {
  SessionRow row;
  row.number = session.number;
  row.verdict = session.verdict;
  row.start = rowTimeOf(session.start);
  row.end = rowTimeOf(session.end);
  row.seconds = session.durationSeconds();
  row.unlistedFiles = session.unlistedFiles;
  for (const FileEntry& file : session.files) {
    UploadRow upload{wellFormedUtf8(file.path), file.kind, file.outcome(), file.tries(), {}};
    const std::optional<double> from = session.secondsFromStart(file.attempts.front().start);
    const std::optional<double> to = session.secondsFromStart(file.attempts.back().end);
    if (from && to && *to >= *from) upload.seconds = *to - *from;
    row.uploads.push_back(std::move(upload));
  }
  row.codes = errorCodes(session.events);
  return row;
}

std::vector<SessionCodeRow> codeRowsOf(const std::vector<Event>& events) {
  return errorCodes(events);
}

}  // namespace bootrom_classify
