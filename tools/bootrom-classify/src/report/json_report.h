// The download report as one JSON document, for scripts. Keys (times only where the
// capture had them; "seconds" where the time gives a figure):
//   {"verdict", "summary", "exit_status", "records", "inputs": [names],
//    "sessions": [{"input", "verdict", "ended_by": "next_session"|"end_of_input"|"open",
//                  "start", "end", "lines", "duration_seconds"|null,
//                  "banner"|null, "shell"|null,
//                  "files": [{"path", "kind": "upload"|"bootrom"|"unannounced", "outcome",
//                             "retried", "percent"|null, "last_text",
//                             "attempts": [{"start", "end", "outcome", "percent"|null,
//                                           "last_text", "flagged_line"|null}]}],
//                  "error_codes": [{"line", "time", "code", "detail"}],
//                  "events": [{"kind", "line", "time"}]}],
//    "outside_sessions": {"records", "error_codes", "events"}}
// A place ("start", "end", "banner", "shell") is {"line", "time", "seconds"}. Texts that
// are not valid UTF-8 have each bad byte replaced by U+FFFD.
#pragma once

#include <string>

#include "report/download_report.h"

namespace bootrom_classify {

void appendJsonReport(std::string& out, const DownloadReport& report);

}  // namespace bootrom_classify
