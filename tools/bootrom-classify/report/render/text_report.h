// The download report as text for a person: the headline (each input's state, see
// overallSummary), with several inputs a line per input, the run's problems; then per
// session a header (title, verdict, where it is in the capture), a table of its files,
// its error codes and its events. `verdictAtEnd` repeats the headline at the end, for a
// terminal, where the end is what stays in view.
//
//   std::string out;
//   appendTextReport(out, report, colour);   // colour: the caller asks (isatty, NO_COLOR)
//
// With `threads` above 1, a report of many sessions is written by up to that many
// threads, each taking a run of sessions; the text is the same. writeTextReport hands
// the text on in pieces, in order, as it is made, so that a long report is never held
// whole. Sessions that a report wrote as they ended (see SessionOutlet) come first, as
// the renderer wrote them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "download_report.h"
#include "sgr_colours.h"

namespace bootrom_classify {

// False when memory ran out while it was written: a line then says it is cut short, as
// the report of a model that is not complete() says at its end.
bool writeTextReport(const DownloadReport& report, bool colour, unsigned threads,
                     const std::function<void(std::string_view)>& write, bool verdictAtEnd);
// The same writer into a string, for tests and benchmarks: the program calls the writer
// itself (its output the `write`), so what these show is what the program writes.
void appendTextReport(std::string& out, const DownloadReport& report, bool colour,
                      unsigned threads = 1);

// For a report that writes its sessions as they end: the text that the report writes
// under a session's title. Each renderer reuses its buffers: one per thread.
SessionRenderer textSessionRenderer(bool colour);
std::shared_ptr<SessionOutlet> textSessionOutlet(bool colour);

// ANSI colours of a verdict and an outcome, shared with the live view.
const char* verdictColour(Verdict verdict);
const char* outcomeColour(Outcome outcome);

}  // namespace bootrom_classify
