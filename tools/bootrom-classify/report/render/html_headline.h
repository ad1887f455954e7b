// The top of the download report's page (html_report.h): the headline (header#verdict:
// the state of the run, never that of success over trouble, with several inputs the
// state of each) and the run's problems (section#problems), with the names the page gives
// its inputs.
//
//   appendHeadline(out, report);
//   appendProblems(out, report);
#pragma once

#include <string>

#include "download_report.h"

namespace bootrom_classify::html {

// An input as the page names it: "(standard input)" for the unnamed one.
std::string inputName(const std::string& name);
// Every input's name, ", " between them, for the page's title.
std::string inputList(const DownloadReport& report);

void appendHeadline(std::string& out, const DownloadReport& report);
// What was not read: each problem of the run; nothing without problems.
void appendProblems(std::string& out, const DownloadReport& report);

}  // namespace bootrom_classify::html
