// A session's section on the download report's page (html_report.h): the
// <section class="session"> with its <details>, its summary (title, verdict badge, where
// it is in the capture, its files), its chart (html_timeline.h), the legend, the table of
// files and the table of error codes and events. The head of a section needs the
// session's place in the report; its body needs the session alone, so that a session
// that ended may be made into its body then (see SessionOutlet) and copied from the
// spill after its head.
//
//   writeSection(report, index, plan, text, write);   // the page's writer
//   appendSectionBody(text, session);                 // the page's outlet
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "download_report.h"
#include "page_plan.h"

namespace bootrom_classify::html {

// The rest of the section after its title, from the session alone.
void appendSectionBody(std::string& out, const Session& session);

// The section of the `index`-th session: of a kept session made now into `text`, of an
// ended one written with what `text` holds and copied from the spill after its head.
void writeSection(const DownloadReport& report, std::size_t index, const PagePlan& plan,
                  std::string& text, const std::function<void(std::string_view)>& write);

// "Error codes and events": a table of `events`, and how many more are not listed.
void appendEventTable(std::string& out, const std::vector<Event>& events,
                      const EventCounts& unlisted);

}  // namespace bootrom_classify::html
