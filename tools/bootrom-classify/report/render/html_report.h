// The download report as one self-contained HTML page (CSS, script and SVG inline;
// nothing is loaded from anywhere), to open from a file or attach to a service ticket.
//
//   std::string page;
//   appendHtmlReport(page, report);
//
// The headline (#verdict, data-verdict: the worst state of the inputs; data-problems: how
// many problems the run had) gives each input's state; it is never the colour of success
// when the run had problems, which #problems lists. With more than one session an index
// (nav#index: a.chip per session, the #failed-only filter) follows. Each session drawn is
// a <section class="session" id="input-N-session-M"> (N the input from 1, M the session
// within it) holding a <details>, open unless the session succeeded (or is the page's
// only one): a strip of the axis's labels (svg.ticks, sticky) over the timeline
// <svg class="timeline">: one <g class="row"> per file (data-file), grouped under
// headings when there are many, each attempt a <rect class="bar"> with data-outcome
// ("ok", "failed", "incomplete"); error codes, reboots and deep sleep are <g class="marker">
// on the axis (data-kind as in the JSON report). Every bar and marker has a <title> with
// its lines and text, which the page's script also shows as a tooltip. Below the chart,
// the table of files and the events. Past a number of sessions the page draws only the
// first sessions that did not succeed and lists every session in a table
// (section#sessions, a row per session, the row the session's anchor when it is not
// drawn), so that the page grows by a small constant per session. The script sets
// data-report-ready="true" on <html> once it has run.
//
// writeHtmlReport hands the page on in pieces, in order, as it is made, so that a long
// report is never held whole; with `threads` above 1, runs of sessions are written on up
// to that many threads. The page is the same for any number of threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "download_report.h"

namespace bootrom_classify {

// False when memory ran out while it was written: the page then ends where it stood, with
// p#cut-short (which a page of a model that is not complete() has before its footer).
bool writeHtmlReport(const DownloadReport& report, unsigned threads,
                     const std::function<void(std::string_view)>& write);
// The same writer into a string, for tests and benchmarks: the program calls the writer
// itself (its output the `write`), so what these show is what the program writes.
void appendHtmlReport(std::string& out, const DownloadReport& report);
// For a report that writes its sessions as they end (see SessionOutlet): the pieces keep
// their sessions, and the report makes their text as it takes them.
std::shared_ptr<SessionOutlet> htmlSessionOutlet();

}  // namespace bootrom_classify
