#include "session_lines.h"

#include <algorithm>
#include <exception>

#include "input_opening.h"
#include "terminal_controls.h"

namespace bootrom_classify {

void SessionLines::addInput(std::size_t index, const std::string& path, bool readable) {
  if (paths.size() <= index) paths.resize(index + 1);
  paths[index] = readable && path != kStandardInputName ? path : std::string();
}

bool SessionLines::reopen(std::size_t index) {
  reader.reset();
  source.reset();
  if (index >= paths.size() || paths[index].empty()) return false;
  const Input input{Input::Kind::File, paths[index], paths[index], ""};
  // What the first reading found wrong with the text was told then.
  InputOpening how{nullptr,
                   mode == LineMode::Console,
                   0,
                   [](const std::string&) {},
                   [](const Input&, std::uint64_t, const std::string&) {},
                   {},
                   nullptr,
                   {}};
  try {
    source = openInput(input, how);
  } catch (const std::exception&) {
    return false;
  }
  reader = std::make_unique<BatchReader>(*source, BatchReader::kBatchBytes, maxLine);
  openIndex = index;
  batch = Batch();
  at = 0;
  lineNumber = 1;
  return true;
}

bool SessionLines::nextLine(std::string_view& text) {
  if (at >= batch.text.size()) {
    if (!reader->next(batch)) return false;
    if (mode == LineMode::Console) removeTerminalControlsFromLines(batch.text);
    at = 0;
    lineNumber = batch.firstLine;
  }
  const std::size_t end = std::min(batch.text.find('\n', at), batch.text.size());
  text = std::string_view(batch.text).substr(at, end - at);
  // The CR of a CRLF line end is no part of what the line says.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  at = end + 1;
  return true;
}

bool SessionLines::read(std::size_t index, std::uint64_t from, std::uint64_t to,
                        const junit::LineSink& line) {
  // Sessions come in order: the open input is read on, unless the lines are behind it.
  const bool readOn = reader && openIndex == index && from >= lineNumber;
  if (!readOn && !reopen(index)) return false;
  try {
    for (std::string_view text; lineNumber <= to && nextLine(text); ++lineNumber) {
      if (lineNumber >= from) line(lineNumber, text);
    }
  } catch (const std::exception&) {
    // A read error: the lines so far are what there is, and the input is read anew next.
    reader.reset();
  }
  return true;
}

}  // namespace bootrom_classify
