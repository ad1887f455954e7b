/*
 * Derives the process exit status from a report and holds the help text that explains the codes,
 * so the two have to change together.
 */
#include "report/report_exit.h"

namespace bootrom_classify {

// The order of the tests sets the rank: one failed session outweighs unfinished ones, so a failed
// and an open session together give DownloadFailed. Trouble is not decided here but by the caller.
int reportExitStatus(const DownloadReport& report) {
  if (report.records() == 0) return ReportExit_NoRecord;
  const VerdictCounts counts = report.verdictCounts();
  if (counts.sessions == 0) return ReportExit_NoDownload;
  if (counts.of(Verdict::Failed) > 0) return ReportExit_DownloadFailed;
  return counts.of(Verdict::Succeeded) < counts.sessions ? ReportExit_Unfinished
                                                         : ReportExit_AllSucceeded;
}

const char* reportExitHelp() {
  return "Exit status:\n"
         "  0  every download session succeeded\n"
         "  1  no boot-ROM line was recognised\n"
         "  2  trouble: bad command line, unreadable input, write error\n"
         "  3  a download failed (a file's last attempt failed)\n"
         "  4  a download was left unfinished (the capture ended, or the device restarted,\n"
         "     in the middle of it)\n"
         "  5  boot-ROM lines, but no download session among them\n";
}

}  // namespace bootrom_classify
