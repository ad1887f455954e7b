// ConsoleStream classifies one console as its bytes arrive, in pieces of any size, for a
// caller that reads the port itself (a test script with its own serial library): feed()
// hands on the records of the lines that the bytes completed, finish() those of the rest.
//
//   ConsoleStream console({LineMode::Console, setting.prefix()}, onProblem);
//   while (read(buffer)) console.feed(buffer, onRecord);
//   console.finish(onRecord);
//
// The lines are those of the tool's --lines mode (console_lines.h). In console mode the
// bytes are decoded first (text_encoding.h) and each physical line loses its terminal
// controls (terminal_controls.h); a carriage return ends a line too, so each step of a
// progress line redrawn with CRs is handed on as soon as its CR arrives, not at the LF.
//
// Whatever the split of the bytes into pieces, the records (their lines and time stamps
// too) are those of the whole text fed at once, which are those of the tool on a file:
// a step handed on early is cut from the controls-free text of its line so far, which
// up to its last CR is what the whole line gives (controls never reach back over a CR;
// a sequence open at a CR ends after it). The one exception is a --prefix expression of
// the user's that matches across a CR. A line longer than `maxLine` is reported and
// skipped, as the tool skips it, so that a console without line feeds holds bounded
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "batch_reader.h"
#include "console_lines.h"
#include "parsed_message.h"
#include "text_encoding.h"
#include "time_prefix.h"
#include "time_stamp.h"

namespace bootrom_classify {

// A record with its physical (LF-counted, 1-based) line and the line's time stamp.
struct StreamRecord {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  zib::telvik::quon::ParsedMessage record;
};

// Trouble that does not stop the stream: a broken text sequence (`byte` its position in
// the bytes fed), a line the classifier gave up on, a line too long.
struct StreamProblem {
  std::uint64_t line;
  std::optional<std::uint64_t> byte;
  std::string reason;
};

class ConsoleStream {
 public:
  struct Settings {
    LineMode lines = LineMode::Console;
    const TimePrefix* prefix = nullptr;  // null: none; must outlive the stream
    std::size_t maxLine = BatchReader::kDefaultMaxLine;
  };
  using OnRecord = std::function<void(StreamRecord&&)>;
  using OnProblem = std::function<void(const StreamProblem&)>;

  ConsoleStream(const Settings& settings, OnProblem onProblem);

  void feed(std::string_view bytes, const OnRecord& onRecord);
  // The end of the console: the last line, also without its line feed.
  void finish(const OnRecord& onRecord);

 private:
  void take(std::string_view text, const OnRecord& onRecord);
  void append(std::string_view text);
  void endLine(const OnRecord& onRecord);
  void handOutSteps(const OnRecord& onRecord);
  // Classifies the console lines of `shown` (a physical line without controls) from byte
  // `from`, which is 0 or just after a CR, up to `to`.
  void classify(const std::string& shown, std::size_t from, std::size_t to,
                const OnRecord& onRecord);
  void classifyPiece(std::string_view piece, const TimeStamp* stamp, const OnRecord& onRecord);

  const Settings settings;
  const OnProblem onProblem;
  TextDecoder decoder;        // console mode only
  std::string scratch;        // the decoder's
  std::string line;           // the physical line so far, as decoded, controls still in
  std::size_t handedOut = 0;  // bytes of the shown line whose records were handed on
  std::uint64_t number = 1;   // of the physical line
  bool skipping = false;      // the line is longer than maxLine: dropped up to its LF
  bool lineFailed = false;    // the classifier gave up on the line: nothing more of it
};

}  // namespace bootrom_classify
