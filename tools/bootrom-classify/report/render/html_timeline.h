// A session's chart on the download report's page (html_report.h): the axis's labels in
// a strip of their own that stays in sight (svg.ticks, sticky) over a long chart, then a
// row per file (g.row, its attempts rect.bar), grouped under headings when there are
// many, and the error codes, reboots and deep sleep as markers (g.marker) on the axis,
// each bar and marker with its tooltip.
//
//   appendTimeline(out, session, "Session 3");
#pragma once

#include <string>

#include "session.h"

namespace bootrom_classify::html {

// The chart of `session`, `name` written beside the axis's labels.
void appendTimeline(std::string& out, const Session& session, const std::string& name);

}  // namespace bootrom_classify::html
