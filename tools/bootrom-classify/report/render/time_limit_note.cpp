#include "time_limit_note.h"

namespace bootrom_classify {

namespace {

// "the run ended at its --timeout of 90s, before the download had its verdict"
std::string whatHappened(const TimeLimitEnd& end) {
  return "the run ended at its --timeout of " + end.limit +
         (end.verdictReached ? "; the download had its verdict by then"
                             : ", before the download had its verdict");
}

}  // namespace

std::optional<std::string> timeLimitNote(const DownloadReport& report) {
  const std::optional<TimeLimitEnd>& end = report.endedByTimeLimit();
  if (!end) return std::nullopt;
  std::string note = whatHappened(*end) + ".";
  if (end->verdictReached) {
    note[0] = 'T';
    return note;
  }
  return "This report is cut short: " + note;
}

std::optional<std::string> timeLimitMessage(const DownloadReport& report) {
  const std::optional<TimeLimitEnd>& end = report.endedByTimeLimit();
  if (!end) return std::nullopt;
  return whatHappened(*end) + (end->verdictReached ? "" : "; the report is cut short");
}

std::optional<std::string> timeLimitShortNote(const DownloadReport& report) {
  const std::optional<TimeLimitEnd>& end = report.endedByTimeLimit();
  if (!end) return std::nullopt;
  return (end->verdictReached ? "ended by --timeout " : "cut short by --timeout ") + end->limit;
}

}  // namespace bootrom_classify
