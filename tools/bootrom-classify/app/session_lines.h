// The console lines of the report's sessions, read again from their files for the JUnit
// report's system-out: the report keeps no lines (its memory stays bounded), so when a
// session ends its lines are read from its input a second time. One input is kept open and
// read on while the sessions go forward through it, so a capture is read again once.
//
//   SessionLines lines(options.lines, options.maxLine);
//   lines.addInput(index, name, !live);          // as each input of the report begins
//   lines.read(index, from, to, [](std::uint64_t number, std::string_view text) {...});
//
// Only a file can be read again: standard input, a pipe, a followed file and a serial port
// cannot, and read() says so. The lines are as the first reading saw them: decoded, and in
// the console mode without terminal controls; without the CR of a CRLF line end; a line
// longer than --max-line is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch_reader.h"
#include "byte_source.h"
#include "console_lines.h"
#include "junit_report.h"

namespace bootrom_classify {

class SessionLines {
 public:
  SessionLines(LineMode lines, std::size_t maxLine) : mode(lines), maxLine(maxLine) {}

  // The report's input `index` is the file `path`, or with `readable` false an input that
  // cannot be read again.
  void addInput(std::size_t index, const std::string& path, bool readable);
  // Hands `line` the lines `from` to `to` of input `index`; false when the input cannot be
  // read again (or could not be opened now), before any line. A read error on the way ends
  // the lines there.
  bool read(std::size_t index, std::uint64_t from, std::uint64_t to, const junit::LineSink& line);

 private:
  bool reopen(std::size_t index);
  // The next line into `text`; false at the end of the input.
  bool nextLine(std::string_view& text);

  const LineMode mode;
  const std::size_t maxLine;
  std::vector<std::string> paths;  // by input; empty: cannot be read again

  // The input being read again, and where in it.
  std::size_t openIndex = 0;
  std::unique_ptr<ByteSource> source;
  std::unique_ptr<BatchReader> reader;
  Batch batch;
  std::size_t at = 0;            // in batch.text
  std::uint64_t lineNumber = 0;  // of the line at `at`
};

}  // namespace bootrom_classify
