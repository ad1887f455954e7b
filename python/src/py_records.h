// The classifier's records as the Python package gives them: the Record class and the
// MessageType enum, and the text conversions at the edge between C++ bytes and Python.
//
//   Record r = recordOf(std::move(parsed), line, stamp);
//   py::object s = pythonText(bytes);  // str; bytes that are not UTF-8 as surrogate escapes
//
// A capture's texts are bytes. Python gets them as str decoded from UTF-8 with
// "surrogateescape", so that no byte is lost: text.encode("utf-8", "surrogateescape")
// gives the capture's bytes back, and text that Python hands in goes back the same way.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsed_message.h"
#include "time_stamp.h"

namespace bootrom_python {

namespace py = pybind11;

struct Record {
  zib::telvik::quon::MessageType type;
  std::vector<std::string> submatches;
  bool succeeded;
  bool failed;
  std::optional<std::uint64_t> line;  // the physical line, where the caller counted lines
  std::optional<std::string> time;    // the line's time stamp as written
  std::optional<double> seconds;      // and its figure, where the form gives one
  // What `seconds` counts from: "epoch", "epoch_year_unknown" (a date without its year,
  // 1970 standing in), "boot" (the kernel's forms) or "midnight"; empty without seconds.
  std::optional<std::string> secondsFrom;
};

Record recordOf(zib::telvik::quon::ParsedMessage&& parsed,
                std::optional<std::uint64_t> line = std::nullopt,
                const std::optional<bootrom_classify::TimeStamp>& time = std::nullopt);

py::str pythonText(std::string_view bytes);
// A str (through surrogateescape), bytes or another buffer as the bytes C++ reads.
std::string bytesOf(const py::handle& text);

}  // namespace bootrom_python
