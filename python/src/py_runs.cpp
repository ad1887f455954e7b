// parse, and the tool's runs over files (in_process_run.h) as the package's private
// functions: each runs without the GIL and hands back what the tool wrote and what its
// hooks heard, which bootrom/_runs.py turns into results and exceptions.
//
// A run over files may take minutes, or wait for ever on a FIFO, so it runs on a thread of
// its own while the calling thread looks at Python's signals every kSignalSlice: on
// Ctrl-C (or any exception a signal handler raises) the run is stopped as the tool stops
// on SIGINT (stop_signal.h), and the call raises that exception with nothing of the run
// handed back. The stop is the process's: runs in other threads end too, and raise
// KeyboardInterrupt rather than give the result of a capture read in part.
//
// A run over paths that gives JSON text (a report; a summary, a merge) is one more
// function of in_process_run.h and one more `m.def` here through jsonRun.
#include <pybind11/stl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bootrom.h"
#include "in_process_run.h"
#include "py_bindings.h"
#include "py_records.h"
#include "stop_signal.h"

namespace bootrom_python {

using bootrom_classify::InProcessRun;
using bootrom_classify::ToolHooks;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

namespace {

// A trouble as the tool reports it: the input it concerns (empty: the run's own), its line
// (0: of no line), the message after the tool's name.
struct Problem {
  std::string input;
  std::uint64_t line;
  std::string message;
};

// What a run of the tool gave.
struct ToolRun {
  InProcessRun run;
  std::vector<std::string> opened;  // the inputs that were opened, in order
  std::vector<Problem> problems;
  std::vector<Record> records;  // only for a run that keeps them
};

// `tool` run with hooks that keep the inputs opened, the problems and, with
// `keepRecords`, the records. Called on the run's own thread.
template <typename Tool>
ToolRun heardRun(const Tool& tool, bool keepRecords) {
  ToolRun result;
  ToolHooks hooks;
  hooks.onInput = [&](const bootrom_classify::InputInfo& input) {
    result.opened.push_back(input.name);
  };
  hooks.onProblem = [&](const bootrom_classify::ProblemInfo& p) {
    result.problems.push_back({std::string(p.input), p.line, std::string(p.message)});
  };
  if (keepRecords) {
    hooks.onRecord = [&](const std::string&, std::uint64_t line,
                         const bootrom_classify::TimeStamp* time, const ParsedMessage& record) {
      result.records.push_back(
          recordOf(ParsedMessage(record), line, time ? std::optional(*time) : std::nullopt));
    };
  }
  result.run = tool(hooks);
  return result;
}

// How often a waiting call looks at Python's signals and, once stopping, stops again (a
// FIFO's open may begin just after the first stop).
constexpr std::chrono::milliseconds kSignalSlice{50};

// The runs under way in the process. The stop flag is lowered only when none is, so that
// each run under way during a stop sees it when it ends.
class RunsUnderWay {
 public:
  void enter() {
    const std::lock_guard<std::mutex> guard(lock);
    if (count++ == 0) bootrom_classify::resetStop();
  }
  // Whether a stop came while the run was under way.
  bool leave() {
    const std::lock_guard<std::mutex> guard(lock);
    --count;
    return bootrom_classify::stopRequested();
  }

 private:
  std::mutex lock;
  int count = 0;
};

RunsUnderWay runsUnderWay;

// Runs `work` on a thread of its own, the GIL released, until it ends; raises the
// exception of a Python signal handler (KeyboardInterrupt) once the stop it then requests
// has ended the run, and KeyboardInterrupt for a run that another call's stop ended.
template <typename Work>
void stoppable(const Work& work) {
  bool interrupted = false;
  bool stopped = false;
  std::exception_ptr failure;
  {
    const py::gil_scoped_release released;
    runsUnderWay.enter();
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread runner([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard<std::mutex> guard(lock);
      done = true;
      ended.notify_one();
    });
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, kSignalSlice, [&] { return done; })) {
      guard.unlock();
      if (!interrupted) {
        const py::gil_scoped_acquire acquired;
        interrupted = PyErr_CheckSignals() != 0;
      }
      if (interrupted) bootrom_classify::requestStop();
      guard.lock();
    }
    guard.unlock();
    runner.join();
    stopped = runsUnderWay.leave();
  }
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
  if (stopped) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
}

// Runs `tool` (a function of in_process_run.h given the hooks) stoppably, with hooks
// that keep the inputs opened, the problems and, with `keepRecords`, the records.
template <typename Tool>
ToolRun withHooks(const Tool& tool, bool keepRecords) {
  ToolRun result;
  stoppable([&] { result = heardRun(tool, keepRecords); });
  return result;
}

py::list problemList(const ToolRun& r) {
  py::list list;
  for (const Problem& p : r.problems) {
    list.append(py::make_tuple(pythonText(p.input),
                               p.line == 0 ? py::object(py::none()) : py::object(py::int_(p.line)),
                               pythonText(p.message)));
  }
  return list;
}

py::list openedList(const ToolRun& r) {
  py::list list;
  for (const std::string& name : r.opened) list.append(pythonText(name));
  return list;
}

std::vector<std::string> pathsOf(const py::iterable& paths) {
  std::vector<std::string> list;
  for (const py::handle path : paths) list.push_back(bytesOf(path));
  return list;
}

std::vector<Record> parse(const py::handle& text) {
  std::string message = bytesOf(text);
  std::list<ParsedMessage> parsed;
  {
    const py::gil_scoped_release released;
    parsed = Bootrom::parse(std::move(message));
  }
  std::vector<Record> records;
  records.reserve(parsed.size());
  for (ParsedMessage& record : parsed) records.push_back(recordOf(std::move(record)));
  return records;
}

ToolRun classifyFile(const py::handle& path, unsigned jobs) {
  const std::string name = bytesOf(path);
  return withHooks(
      [&](const ToolHooks& hooks) { return bootrom_classify::recordsOf(name, jobs, hooks); }, true);
}

// The report written to the file at `file` (the caller's temporary file); OSError when it
// could not be written whole (a full disk), so that no cut report is read back.
ToolRun jsonReportInto(const py::iterable& paths, unsigned jobs, const py::handle& file) {
  const std::vector<std::string> names = pathsOf(paths);
  const std::string fileName = bytesOf(file);
  std::ofstream output(fileName, std::ios::binary | std::ios::trunc);
  if (!output) throw py::value_error("cannot open the report's temporary file");
  ToolRun run = withHooks(
      [&](const ToolHooks& hooks) {
        return bootrom_classify::jsonReportInto(output, names, jobs, hooks);
      },
      false);
  output.close();
  if (!output) {
    if (errno == 0) errno = EIO;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, fileName.c_str());
    throw py::error_already_set();
  }
  return run;
}

ToolRun jsonSummary(const py::iterable& paths, unsigned jobs, const py::handle& folder) {
  const std::vector<std::string> names = pathsOf(paths);
  const std::string inputsFolder = folder.is_none() ? std::string() : bytesOf(folder);
  return withHooks(
      [&](ToolHooks hooks) {
        hooks.inputsFolder = inputsFolder;
        return bootrom_classify::jsonSummaryOf(names, jobs, hooks);
      },
      false);
}

ToolRun mergedSummary(const std::vector<std::string>& texts,
                      const std::vector<std::string>& names) {
  ToolRun result;
  const py::gil_scoped_release released;  // a merge reads no input: nothing to stop
  result.run = bootrom_classify::mergedSummaryOf(texts, names);
  return result;
}

}  // namespace

void bindRuns(py::module_& m) {
  py::class_<ToolRun>(m, "ToolRun", "What a run of bootrom-classify gave")
      .def_property_readonly("output", [](const ToolRun& r) { return pythonText(r.run.output); })
      .def_property_readonly("messages",
                             [](const ToolRun& r) { return pythonText(r.run.messages); })
      .def_property_readonly("status", [](const ToolRun& r) { return r.run.status; })
      .def_property_readonly("opened", openedList)
      .def_property_readonly("problems", problemList)
      .def_readonly("records", &ToolRun::records);

  m.def("parse", parse, py::arg("text"));
  m.def("classify_file", classifyFile, py::arg("path"), py::arg("jobs"));
  m.def("report_json_into", jsonReportInto, py::arg("paths"), py::arg("jobs"), py::arg("file"));
  m.def("summary_json", jsonSummary, py::arg("paths"), py::arg("jobs"),
        py::arg("folder") = py::none());
  m.def("merge_json", mergedSummary, py::arg("texts"), py::arg("names"));
}

}  // namespace bootrom_python
