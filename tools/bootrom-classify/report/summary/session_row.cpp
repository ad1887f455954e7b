#include "session_row.h"

#include "capture_summary.h"

namespace bootrom_classify {

namespace {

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
  // Only a stamp with its date and year is a moment; a syslog date without its year and a
  // kernel's time since boot are undated.
  switch (point.scale) {
    case TimeScale::TimeOfDay:
      time.kind = StampKind::TimeOfDay;
      break;
    case TimeScale::Dated:
      time.kind = StampKind::Dated;
      time.epoch = point.seconds;
      break;
    case TimeScale::YearUnknown:
    case TimeScale::SinceStart:
    case TimeScale::None:
      time.kind = StampKind::Undated;
      break;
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
