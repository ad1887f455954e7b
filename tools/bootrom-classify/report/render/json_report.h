// The download report as one JSON document, for scripts. Keys (times only where the
// capture had them; "seconds" where the time gives a figure):
//   {"verdict", "summary", "exit_status", "records", "inputs": [names],
//    "input_states": [{"input", "state"|null, "summary", "sessions"}],
//    "problems": [{"input"|null, "line"|null, "message"}],
//    "sessions": [{"input", "number", "verdict",
//                  "ended_by": "next_session"|"end_of_input"|"open",
//                  "start", "end", "lines", "duration_seconds"|null,
//                  "banner"|null, "shell"|null,
//                  "files": [{"path", "kind": "upload"|"bootrom"|"unannounced", "outcome",
//                             "retried", "percent"|null, "last_text",
//                             "attempts": [{"start", "end", "outcome", "percent"|null,
//                                           "last_text", "flagged_line"|null}]}],
//                  "error_codes": [{"line", "time", "code", "detail"}],
//                  "events": [{"kind", "line", "time"}]}],
// Past the limits of DownloadReport (a session of thousands of files, a file of hundreds
// of attempts, thousands of error codes), what is not listed is counted, in keys that are
// there only then: a session's "files_not_listed": {"count", "outcome": "ok", "attempts"}
// after "files", a file's "attempts_not_listed" after "attempts", and
// "error_codes_not_listed" and "events_not_listed" after "events" (in a session and in
// "outside_sessions"). The records output (--format jsonl) has every line.
//    "outside_sessions": {"records", "error_codes", "events"},
//    "time_limit": {"limit", "verdict_reached"} (only when --timeout ended the run),
//    "complete": false (when --timeout ended the run before the download's verdict, or
//                      when memory ran out: the report holds what was made before,
//                      and may end after any whole session, with no outside_sessions)}
// A place ("start", "end", "banner", "shell") is {"line", "time", "seconds"}. Texts that
// are not valid UTF-8 have each bad byte replaced by U+FFFD. The layout is nlohmann's
// dump(2): two spaces an indent level, "{}" and "[]" when empty.
//
//   writeJsonReport(report, threads, exitStatus, [&](std::string_view text) { out << text; });
//
// `exitStatus` is the run's, as the process ends with it: the report's own
// (reportExitStatus) unless the run had trouble.
//
// writeJsonReport hands the document on in pieces, in order, as it is made, so that a
// long report is never held whole; with `threads` above 1, runs of sessions are written
// on up to that many threads. The text is the same for any number of threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "download_report.h"

namespace bootrom_classify {

// False when memory ran out while it was written: the document is then closed where it
// stood ("complete": false, its last key).
bool writeJsonReport(const DownloadReport& report, unsigned threads, int exitStatus,
                     const std::function<void(std::string_view)>& write);
// The same writer into a string, for tests and benchmarks: the program calls the writer
// itself (its output the `write`), so what these show is what the program writes.
void appendJsonReport(std::string& out, const DownloadReport& report, int exitStatus);
// For a report that writes its sessions as they end (see SessionOutlet).
std::shared_ptr<SessionOutlet> jsonSessionOutlet();
// With the exit status that the report's content gives (reportExitStatus).
void appendJsonReport(std::string& out, const DownloadReport& report);

}  // namespace bootrom_classify
