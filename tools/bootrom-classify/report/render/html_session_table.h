// The table of every session on the download report's page (html_report.h), written when
// the page does not draw every session (see PagePlan): section#sessions, a row per
// session with its title (a link to its place, the row itself the place of a session not
// drawn), verdict, lines and times, files and the first files that did not end ok. The
// rows come in blocks of a run of sessions, each laid out by the browser only when it
// comes in sight. A row's head needs the session's place, its body the session alone (see
// html_session.h).
//
//   writeSessionTable(report, plan, threads, write, state);   // the page's writer
//   appendRowBody(text, session);                             // the page's outlet
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "download_report.h"
#include "html_cut_short.h"
#include "page_plan.h"

namespace bootrom_classify::html {

// A row's cells from the verdict on, from the session alone.
void appendRowBody(std::string& out, const Session& session);

// The whole table, its runs of rows made on up to `threads` threads; `state` says what
// is open while it is written.
void writeSessionTable(const DownloadReport& report, const PagePlan& plan, unsigned threads,
                       const std::function<void(std::string_view)>& write, PageState& state);

}  // namespace bootrom_classify::html
