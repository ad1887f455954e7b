// The exit status of a download report, so that a script or a production line can gate
// on it. The one list of these codes: --help and the README quote it.
//
//   return reportExitStatus(report);   // after report.finish()
#pragma once

#include <optional>

#include "download_report.h"
#include "exit_status.h"

namespace bootrom_classify {

// Each input's state, the verdict of its last session, decides: is the engine all right
// now? A session that failed or was cut off before a later one that succeeded is told in
// the report but does not fail the run; inputs without a session are not counted.
enum ReportExit : int {
  ReportExit_AllSucceeded = ExitStatus_Ok,  // every input's last session succeeded
  ReportExit_NoRecord = ExitStatus_NoRecord,
  ReportExit_Trouble = ExitStatus_Trouble,
  ReportExit_DownloadFailed = 3,  // an input's last session failed (a file's last attempt)
  ReportExit_Unfinished = 4,      // an input's last session ended in the middle of a download
  ReportExit_NoDownload = 5,      // records, but no download session among them
};

// The status the report's content gives (never ReportExit_Trouble): the worst input
// state decides, a failure before an unfinished download.
int reportExitStatus(const DownloadReport& report);

// The same rule from what it looks at: whether any record was read, and the worst state of
// the inputs that have a session (empty: no session at all).
int downloadExitStatus(bool anyRecord, std::optional<Verdict> worstLast);

// One line per code, for --help.
const char* reportExitHelp();

}  // namespace bootrom_classify
