// What every form of the report says when the run ended at its time limit (--timeout):
// the one wording, which the text report, the page, the message and the note of -o share.
//
//   if (const auto note = timeLimitNote(report)) text += *note;
#pragma once

#include <optional>
#include <string>

#include "download_report.h"

namespace bootrom_classify {

// "This report is cut short: the run ended at its --timeout of 90s, before the download
// had its verdict." (or that the download had its verdict by then); nothing without a
// time limit's end. The limit is the user's text, which the caller escapes for its form.
std::optional<std::string> timeLimitNote(const DownloadReport& report);

// For the message on standard error: "the run ended at its --timeout of 90s, before the
// download had its verdict; the report is cut short".
std::optional<std::string> timeLimitMessage(const DownloadReport& report);

// For the note after a report written to a file: "cut short by --timeout 90s" or "ended
// by --timeout 90s".
std::optional<std::string> timeLimitShortNote(const DownloadReport& report);

}  // namespace bootrom_classify
