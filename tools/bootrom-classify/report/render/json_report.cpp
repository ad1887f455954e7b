#include "json_report.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "enum_names.h"
#include "escaped_name.h"
#include "json_session.h"
#include "overall_verdict.h"
#include "pretty_json.h"
#include "report_exit.h"
#include "report_phrases.h"
#include "session_runs.h"

namespace bootrom_classify {

using namespace report_json;

namespace {

// Each input's state: "input_states".
void inputStates(PrettyJson& json, const DownloadReport& report) {
  json.array();
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    const InputOutcome outcome = report.inputOutcome(i);
    json.item().object();
    json.key("input").string(escapedName(report.inputs()[i]));
    if (outcome.last) {
      json.key("state").string(verdictName(*outcome.last));
    } else {
      json.key("state").null();
    }
    json.key("summary").string(inputSummary(outcome));
    json.key("sessions").number(outcome.sessions.sessions);
    json.close();
  }
  json.close();
}

void problems(PrettyJson& json, const DownloadReport& report) {
  json.array();
  for (const ReportProblem& problem : report.problems()) {
    json.item().object();
    if (problem.input) {
      json.key("input").string(escapedName(report.inputs()[*problem.input]));
    } else {
      json.key("input").null();
    }
    if (problem.line) {
      json.key("line").number(problem.line);
    } else {
      json.key("line").null();
    }
    json.key("message").string(problem.message);
    json.close();
  }
  json.close();
}

// The document up to the opening of its sessions array; returns the nesting there.
PrettyJson::Nesting writeHead(const DownloadReport& report, int exitStatus,
                              const std::function<void(std::string_view)>& write) {
  std::string head;
  PrettyJson top(head);
  top.object();
  if (!anySession(report)) {
    top.key("verdict").null();
  } else {
    top.key("verdict").string(verdictName(overallVerdict(report)));
  }
  top.key("summary").string(overallSummary(report));
  top.key("exit_status").number(exitStatus);
  top.key("records").number(report.records());
  top.key("inputs").array();
  for (const std::string& name : report.inputs()) top.item().string(escapedName(name));
  top.close();
  inputStates(top.key("input_states"), report);
  problems(top.key("problems"), report);
  top.key("sessions").array();
  write(head);
  return top.nesting();
}

// The sessions: those that ended, their places made here and their rest copied from the
// spill, then the kept ones in runs on up to `threads` threads. Each run starts inside the
// sessions array (`inSessions`), after the sessions before it.
void writeSessions(const DownloadReport& report, unsigned threads,
                   const PrettyJson::Nesting& inSessions,
                   const std::function<void(std::string_view)>& write) {
  const std::vector<EndedSession>& ended = report.endedSessions();
  std::string place;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    place.clear();
    PrettyJson json(place, inSessions);
    json.filled(i > 0);
    sessionPlace(json.item(), report, ended[i].input, ended[i].number);
    write(place);
    report.spill()->copy(ended[i].text, write);
  }
  writeSessionRuns(
      report.sessions().size(), threads,
      [&](std::string& text, std::size_t from, std::size_t to) {
        PrettyJson json(text, inSessions);
        json.filled(from + ended.size() > 0);
        for (std::size_t i = from; i < to; ++i) {
          sessionJson(json.item(), report, report.sessions()[i]);
        }
      },
      write);
}

// The end of the sessions array and the rest of the document.
std::string tailOf(const DownloadReport& report, const PrettyJson::Nesting& inSessions) {
  std::string tail;
  PrettyJson rest(tail, inSessions);
  rest.filled(report.sessionCount() > 0);
  rest.close();
  rest.key("outside_sessions").object();
  rest.key("records").number(report.recordsOutsideSessions());
  addEvents(rest, report.strayEvents(), report.unlistedStrayEvents());
  rest.close();
  const std::optional<TimeLimitEnd>& limit = report.endedByTimeLimit();
  if (limit) {
    rest.key("time_limit").object();
    rest.key("limit").string(limit->limit);
    rest.key("verdict_reached").boolean(limit->verdictReached);
    rest.close();
  }
  if (!report.complete() || (limit && !limit->verdictReached)) {
    rest.key("complete").boolean(false);
  }
  rest.close();
  tail += '\n';
  return tail;
}

}  // namespace

bool writeJsonReport(const DownloadReport& report, unsigned threads, int exitStatus,
                     const std::function<void(std::string_view)>& write) {
  // Memory may run out while the document is made: what was written is then closed by
  // text that needs none (so not through PrettyJson, which allocates), as one valid
  // document that says it is incomplete.
  bool inSessionsArray = false;
  try {
    const PrettyJson::Nesting inSessions = writeHead(report, exitStatus, write);
    inSessionsArray = true;
    writeSessions(report, threads, inSessions, write);
    const std::string tail = tailOf(report, inSessions);
    inSessionsArray = false;
    write(tail);
  } catch (const std::bad_alloc&) {
    write(inSessionsArray ? "\n  ],\n  \"complete\": false\n}\n"
                          : "{\n  \"verdict\": null,\n  \"complete\": false\n}\n");
    return false;
  }
  return true;
}

SessionRenderer jsonSessionRenderer() {
  return [](const Session& session) {
    std::string text;
    PrettyJson json(text, kInSession);
    sessionRest(json, session);
    return text;
  };
}

std::shared_ptr<SessionOutlet> jsonSessionOutlet() { return renderingOutlet(jsonSessionRenderer); }

void appendJsonReport(std::string& out, const DownloadReport& report, int exitStatus) {
  writeJsonReport(report, 1, exitStatus, [&out](std::string_view text) { out += text; });
}

void appendJsonReport(std::string& out, const DownloadReport& report) {
  appendJsonReport(out, report, reportExitStatus(report));
}

}  // namespace bootrom_classify
