// The live view of a download in progress: a pure function from the report as it stands
// to the rows of one screen frame, and the bytes that replace the previous frame with the
// next on a terminal. A redraw loop only feeds the model and writes frames:
//
//   std::size_t shown = 0;
//   ... report.add(...);
//   const auto frame = liveFrame(report, {columns, rows, colour, unicode, terminalColumns},
//                                read, InputProgress::Clock::now());
//   write(redrawFrame(shown, frame));
//   shown = frame.size();
//
// The frame shows the current session: its verdict so far, the current step, one
// progress bar per file with its percentage or outcome, the error codes as they came, and
// one line for the sessions before it (each in order while they fit, else their counts
// and the latest). Before the first session it shows what has been read of the input: lines,
// bytes, the seconds since the last byte and the share of bytes that are not text, with a
// hint at the speed (--baud) when most are not. No row is wider than `width` columns,
// measured with `columnsOf`, and the frame has fewer rows than `height` (with more files
// than fit, the latest are shown).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "download_report.h"
#include "input_progress.h"

namespace bootrom_classify {

struct LiveStyle {
  std::size_t width = 80;   // terminal columns
  std::size_t height = 24;  // terminal rows: the frame keeps below them
  bool colour = false;      // ANSI colours
  bool unicode = false;     // block characters for the bars (a UTF-8 terminal), else '#'
  // The columns of a code point on the terminal (terminalColumns); one each when null.
  int (*columnsOf)(char32_t) = nullptr;
};

// `read` is what has been read of the current input, `now` the time to measure its last
// byte from.
std::vector<std::string> liveFrame(const DownloadReport& report, const LiveStyle& style,
                                   const InputProgress& read = {},
                                   InputProgress::Clock::time_point now = {});

// Moves the cursor up over the `previousRows` rows of the last frame and writes `frame`
// over them, clearing what is left of each row and any rows below.
std::string redrawFrame(std::size_t previousRows, const std::vector<std::string>& frame);

// What the boot ROM is doing now, in words ("writing /fw/a.bin (35%)").
std::string currentStep(const Session& session);

}  // namespace bootrom_classify
