#include "report_exit.h"

#include "overall_verdict.h"

namespace bootrom_classify {

int reportExitStatus(const DownloadReport& report) {
  // Cut short by the time limit before its verdict: whatever it held then is unfinished.
  if (const auto& limit = report.endedByTimeLimit(); limit && !limit->verdictReached) {
    return ReportExit_Unfinished;
  }
  std::optional<Verdict> worst;
  if (anySession(report)) worst = overallVerdict(report);
  return downloadExitStatus(report.records() > 0, worst);
}

int downloadExitStatus(bool anyRecord, std::optional<Verdict> worstLast) {
  if (!anyRecord) return ReportExit_NoRecord;
  if (!worstLast) return ReportExit_NoDownload;
  switch (*worstLast) {
    case Verdict::Succeeded:
      return ReportExit_AllSucceeded;
    case Verdict::Failed:
      return ReportExit_DownloadFailed;
    case Verdict::Incomplete:
    case Verdict::InProgress:
      break;
  }
  return ReportExit_Unfinished;
}

const char* reportExitHelp() {
  return "Exit status:\n"
         "  0  every input's last download session succeeded (the engine is all right now)\n"
         "  1  no boot-ROM line was recognised\n"
         "  2  trouble: bad command line, unreadable input, write error\n"
         "  3  an input's last download failed (a file's last attempt failed)\n"
         "  4  an input's last download was left unfinished (the capture ended, or the\n"
         "     device restarted, in the middle of it), or --timeout came before its verdict\n"
         "  5  boot-ROM lines, but no download session among them\n";
}

}  // namespace bootrom_classify
