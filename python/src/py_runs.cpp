// parse, and the tool's runs over files (in_process_run.h) as the package's private
// functions: each runs without the GIL and hands back what the tool wrote and what its
// hooks heard, which bootrom/_runs.py turns into results and exceptions.
//
// A run over paths that gives JSON text (a report; a summary, a merge) is one more
// function of in_process_run.h and one more `m.def` here through jsonRun.
#include <pybind11/stl.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "bootrom.h"
#include "in_process_run.h"
#include "py_bindings.h"
#include "py_records.h"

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

// Runs `tool` (a function of in_process_run.h given the hooks) without the GIL, with hooks
// that keep the inputs opened, the problems and, with `keepRecords`, the records.
template <typename Tool>
ToolRun withoutGil(const Tool& tool, bool keepRecords) {
  ToolRun result;
  const py::gil_scoped_release released;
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
  return withoutGil(
      [&](const ToolHooks& hooks) { return bootrom_classify::recordsOf(name, jobs, hooks); }, true);
}

ToolRun jsonReport(const py::iterable& paths, unsigned jobs) {
  const std::vector<std::string> names = pathsOf(paths);
  return withoutGil(
      [&](const ToolHooks& hooks) { return bootrom_classify::jsonReportOf(names, jobs, hooks); },
      false);
}

ToolRun jsonSummary(const py::iterable& paths, unsigned jobs) {
  const std::vector<std::string> names = pathsOf(paths);
  return withoutGil(
      [&](const ToolHooks& hooks) { return bootrom_classify::jsonSummaryOf(names, jobs, hooks); },
      false);
}

ToolRun mergedSummary(const std::vector<std::string>& texts,
                      const std::vector<std::string>& names) {
  ToolRun result;
  const py::gil_scoped_release released;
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
  m.def("report_json", jsonReport, py::arg("paths"), py::arg("jobs"));
  m.def("summary_json", jsonSummary, py::arg("paths"), py::arg("jobs"));
  m.def("merge_json", mergedSummary, py::arg("texts"), py::arg("names"));
}

}  // namespace bootrom_python
