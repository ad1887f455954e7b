// A session of a capture as the fleet's database keeps it for analysts' queries: where it
// began and ended (each time as written, as UTC epoch seconds where it carries a date, and
// the kind of stamp it came from), its verdict, its uploads and its error codes. The
// summary's tables do not read these rows: they come from the CaptureSummary's counts.
//
//   capture.keepSessionRows = true;     // before the first session
//   capture.addSession(session);        // appends to capture.sessionRows
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace bootrom_classify {

// What a time stamp's figure is: seconds since the epoch (a date), since midnight (a time
// of day alone), or since something else (a kernel's start, a syslog time with no year).
enum class StampKind { None, Dated, TimeOfDay, Undated };
const char* stampKindName(StampKind kind);  // "", "dated", "time of day", "undated"

struct RowTime {
  std::uint64_t line = 0;
  std::string text;  // as the capture wrote it (well-formed UTF-8)
  StampKind kind = StampKind::None;
  std::optional<double> epoch;  // only when kind is Dated
};

struct UploadRow {
  std::string path;
  FileKind kind = FileKind::Upload;
  Outcome outcome = Outcome::Ok;
  std::uint64_t attempts = 0;
  std::optional<double> seconds;  // from its first line to its last, when both have times
};

struct SessionCodeRow {
  std::string code;
  std::string detail;
  RowTime at;
};

struct SessionRow {
  std::uint64_t number = 0;  // 1, 2, ... within its capture
  Verdict verdict = Verdict::InProgress;
  RowTime start;
  RowTime end;
  std::optional<double> seconds;  // its duration, when every record had a time
  std::uint64_t unlistedFiles = 0;
  std::vector<UploadRow> uploads;
  std::vector<SessionCodeRow> codes;
};

RowTime rowTimeOf(const Point& point);
SessionRow sessionRowOf(const Session& session);
// Error codes outside every session, with no session.
std::vector<SessionCodeRow> codeRowsOf(const std::vector<Event>& events);

}  // namespace bootrom_classify
