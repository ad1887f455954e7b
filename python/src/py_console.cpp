// bootrom.Console: the streaming classifier (console_stream.h) for a caller that reads the
// console itself. Its work runs without the GIL, under a lock of its own, so that one
// Console may be fed from any thread and other Python threads run meanwhile.
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "console_stream.h"
#include "py_bindings.h"
#include "py_records.h"

namespace bootrom_python {

using bootrom_classify::ConsoleStream;
using bootrom_classify::LineMode;
using bootrom_classify::PrefixSetting;
using bootrom_classify::StreamProblem;
using bootrom_classify::StreamRecord;
using bootrom_classify::TimePrefix;

namespace {

LineMode lineModeOf(const std::string& lines) {
  if (lines == "console") return LineMode::Console;
  if (lines == "exact") return LineMode::Exact;
  throw py::value_error("lines: '" + lines + "' is not console or exact");
}

// As the tool reads --prefix: None is its default (the built-in forms in console mode,
// none with exact lines), "none" no prefix, anything else an expression.
PrefixSetting prefixOf(const std::optional<std::string>& prefix, LineMode lines) {
  PrefixSetting setting;
  if (prefix == "none" || (!prefix && lines == LineMode::Exact)) {
    setting.mode = PrefixSetting::Mode::None;
  } else if (prefix) {
    try {
      setting.custom = TimePrefix::custom(*prefix);
    } catch (const boost::regex_error& e) {
      throw py::value_error("prefix: not a valid regular expression: " + *prefix + " (" + e.what() +
                            ")");
    }
    setting.mode = PrefixSetting::Mode::Custom;
  }
  return setting;
}

class Console {
 public:
  Console(const std::string& lines, const std::optional<std::string>& prefix, std::size_t maxLine)
      : setting(prefixOf(prefix, lineModeOf(lines))),
        stream({lineModeOf(lines), setting.prefix(), maxLine},
               [this](const StreamProblem& p) { problems.push_back(p); }) {}

  std::vector<Record> feed(const py::handle& data) {
    const std::string bytes = bytesOf(data);
    return work([&](const ConsoleStream::OnRecord& keep) {
      if (closed) throw py::value_error("feed: the console is closed");
      stream.feed(bytes, keep);
    });
  }

  // The records of the rest; nothing more once closed.
  std::vector<Record> close() {
    return work([&](const ConsoleStream::OnRecord& keep) {
      if (!closed) stream.finish(keep);
      closed = true;
    });
  }

  py::list problemList() {
    const std::lock_guard<std::mutex> hold(lock);
    py::list list;
    for (const StreamProblem& p : problems) {
      list.append(py::make_tuple(p.line, p.byte, pythonText(p.reason)));
    }
    return list;
  }

 private:
  template <typename Step>
  std::vector<Record> work(const Step& step) {
    std::vector<Record> records;
    {
      const py::gil_scoped_release released;
      const std::lock_guard<std::mutex> hold(lock);
      step([&](StreamRecord&& r) {
        records.push_back(recordOf(std::move(r.record), r.line, r.time));
      });
    }
    return records;
  }

  const PrefixSetting setting;  // before the stream, which points to its prefix
  std::mutex lock;              // guards all below
  std::vector<StreamProblem> problems;
  ConsoleStream stream;
  bool closed = false;
};

}  // namespace

void bindConsole(py::module_& m) {
  py::class_<Console>(m, "Console")
      .def(py::init<const std::string&, const std::optional<std::string>&, std::size_t>(),
           py::arg("lines") = "console", py::arg("prefix") = py::none(),
           py::arg("max_line") = bootrom_classify::BatchReader::kDefaultMaxLine)
      .def("feed", &Console::feed, py::arg("data"))
      .def("close", &Console::close)
      .def_property_readonly("problems", &Console::problemList);
}

}  // namespace bootrom_python
