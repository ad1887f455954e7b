// bootrom.LiveReport's compiled half: the tool's report of bytes the caller reads itself
// (live_report_run.h), fed without the GIL. What the json run's hooks hear (records,
// problems, lines read) is kept under a lock of its own, so that it can be read at any
// moment from any thread while bytes are fed.
#include <pybind11/stl.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "live_report_run.h"
#include "py_bindings.h"
#include "py_records.h"

namespace bootrom_python {

using bootrom_classify::LiveReportRun;

namespace {

class LiveReportCore {
 public:
  explicit LiveReportCore(const std::vector<std::string>& options) : run(hooks(), options) {}

  void feed(const py::handle& data) {
    const std::string bytes = bytesOf(data);
    const std::lock_guard<std::mutex> one(feeding);
    if (run.closed()) throw py::value_error("feed: the live report is closed");
    const py::gil_scoped_release released;
    run.feed(bytes);
  }

  void close() {
    const std::lock_guard<std::mutex> one(feeding);
    const py::gil_scoped_release released;
    run.close();
  }

  bool closed() {
    const std::lock_guard<std::mutex> one(feeding);
    return run.closed();
  }

  bool ended() const { return run.ended(); }  // atomic: no lock, also while fed

  // The form's report as the tool writes it, its messages and exit status.
  py::tuple report(const std::string& form) {
    const std::lock_guard<std::mutex> one(feeding);
    try {
      const auto& result = run.result(form);
      return py::make_tuple(py::bytes(result.output), pythonText(result.messages), result.status);
    } catch (const std::invalid_argument& e) {
      throw py::value_error(e.what());
    } catch (const std::logic_error& e) {
      throw py::value_error(std::string("report: ") + e.what() + "; close() it first");
    }
  }

  std::vector<Record> records() {
    const std::lock_guard<std::mutex> hold(heard.lock);
    return heard.records;
  }

  py::list problems() {
    const std::lock_guard<std::mutex> hold(heard.lock);
    py::list list;
    for (const auto& p : heard.problems) {
      list.append(py::make_tuple(p.line, pythonText(p.message)));
    }
    return list;
  }

  std::uint64_t bytesRead() {
    const std::lock_guard<std::mutex> hold(heard.lock);
    return heard.bytes;
  }

 private:
  struct Problem {
    std::uint64_t line;
    std::string message;
  };
  // Written by the json run's thread, read by Python's.
  struct Heard {
    std::mutex lock;
    std::vector<Record> records;
    std::vector<Problem> problems;
    std::uint64_t bytes = 0;
  };

  bootrom_classify::ToolHooks hooks() {
    bootrom_classify::ToolHooks h;
    h.onRecord = [this](const std::string&, std::uint64_t line,
                        const bootrom_classify::TimeStamp* time,
                        const zib::telvik::quon::ParsedMessage& record) {
      Record kept = recordOf(zib::telvik::quon::ParsedMessage(record), line,
                             time ? std::optional(*time) : std::nullopt);
      const std::lock_guard<std::mutex> hold(heard.lock);
      heard.records.push_back(std::move(kept));
    };
    h.onProblem = [this](const bootrom_classify::ProblemInfo& p) {
      const std::lock_guard<std::mutex> hold(heard.lock);
      heard.problems.push_back({p.line, std::string(p.message)});
    };
    h.onProgress = [this](const bootrom_classify::InputProgress& batch) {
      const std::lock_guard<std::mutex> hold(heard.lock);
      heard.bytes += batch.bytes;
    };
    return h;
  }

  Heard heard;         // before the run, whose hooks write to it
  std::mutex feeding;  // one feed or close at a time
  LiveReportRun run;
};

}  // namespace

void bindLive(py::module_& m) {
  py::class_<LiveReportCore>(m, "_LiveReportCore")
      .def(py::init<const std::vector<std::string>&>(), py::arg("options"))
      .def("feed", &LiveReportCore::feed, py::arg("data"))
      .def("close", &LiveReportCore::close)
      .def_property_readonly("closed", &LiveReportCore::closed)
      .def_property_readonly("ended", &LiveReportCore::ended)
      .def("report", &LiveReportCore::report, py::arg("form"))
      .def_property_readonly("records", &LiveReportCore::records)
      .def_property_readonly("problems", &LiveReportCore::problems)
      .def_property_readonly("bytes_read", &LiveReportCore::bytesRead);
}

}  // namespace bootrom_python
