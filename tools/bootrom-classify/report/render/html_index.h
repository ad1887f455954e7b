// The index of the download report's page (html_report.h): per input its state and a
// link (a.chip) to each of its sessions drawn on the page, and the "failed sessions only"
// filter; past kAllDrawn sessions, the note of what the page leaves out and where it is.
//
//   appendIndex(out, report, plan);
//   appendLeftOut(out, plan);
#pragma once

#include <string>

#include "download_report.h"
#include "page_plan.h"

namespace bootrom_classify::html {

// With one input and one session there is nothing to find: nothing is written.
void appendIndex(std::string& out, const DownloadReport& report, const PagePlan& plan);
// Only when the page does not draw every session.
void appendLeftOut(std::string& out, const PagePlan& plan);

}  // namespace bootrom_classify::html
