#include "json_report.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "decimal_text.h"
#include "enum_names.h"
#include "json_string.h"
#include "report_exit.h"
#include "report_phrases.h"
#include "session_runs.h"

namespace bootrom_classify {

namespace {

// Writes JSON into a string laid out as nlohmann's dump(2) lays out a whole document, so
// that a document written in pieces, each by a writer of its own, has the bytes of the
// one document dumped whole. A value follows key() in an object and item() in an array.
// The writer of a piece starts from the nesting that the piece before it left (nesting()).
class PrettyJson {
 public:
  // The containers open around the next value, outermost first.
  struct Level {
    char closer;  // '}' or ']'
    bool filled;  // holds a member already
  };
  using Nesting = std::vector<Level>;

  explicit PrettyJson(std::string& out, Nesting open = {}) : out(out), open(std::move(open)) {}

  const Nesting& nesting() const { return open; }
  // Whether the innermost open container holds a member already.
  void filled(bool members) { open.back().filled = members; }

  PrettyJson& key(const char* name) {
    next();
    out += '"';
    out += name;  // the report's own keys, which need no escaping
    out += "\": ";
    return *this;
  }
  PrettyJson& item() {
    next();
    return *this;
  }

  void object() { begin('}'); }
  void array() { begin(']'); }
  void close() {
    const Level level = open.back();
    open.pop_back();
    if (level.filled) newLine();
    out += level.closer;
  }

  void null() { out += "null"; }
  template <typename Integer>
  void number(Integer value) {
    appendNumber(out, value);
  }
  // nlohmann's shortest form ("36001.5", "1e+21", "null" when not finite).
  void real(double value) { out += Json(value).dump(); }
  void string(std::string_view text) { appendJsonString(out, text); }

 private:
  using Json = nlohmann::json;

  void begin(char closer) {
    out += closer == '}' ? '{' : '[';
    open.push_back({closer, false});
  }
  void next() {
    if (open.empty()) return;
    out += open.back().filled ? ",\n" : "\n";
    open.back().filled = true;
    out.append(2 * open.size(), ' ');
  }
  void newLine() {
    out += '\n';
    out.append(2 * open.size(), ' ');
  }

  std::string& out;
  Nesting open;
};

void place(PrettyJson& json, const Point& point) {
  json.object();
  json.key("line").number(point.line);
  if (!point.time.empty()) json.key("time").string(point.time);
  if (point.seconds) json.key("seconds").real(*point.seconds);
  json.close();
}

void optionalPlace(PrettyJson& json, const std::optional<Point>& point) {
  if (point) {
    place(json, *point);
  } else {
    json.null();
  }
}

void percent(PrettyJson& json, int value) {
  if (value >= 0) {
    json.number(value);
  } else {
    json.null();
  }
}

void attemptJson(PrettyJson& json, const Attempt& attempt) {
  json.object();
  place(json.key("start"), attempt.start);
  place(json.key("end"), attempt.end);
  json.key("outcome").string(outcomeName(attempt.outcome()));
  percent(json.key("percent"), attempt.percent);
  json.key("last_text").string(attempt.lastText);
  if (attempt.flaggedLine) {
    json.key("flagged_line").number(attempt.flaggedLine);
  } else {
    json.key("flagged_line").null();
  }
  json.close();
}

void fileJson(PrettyJson& json, const FileEntry& file) {
  json.object();
  json.key("path").string(file.path);
  json.key("kind").string(fileKindName(file.kind));
  json.key("outcome").string(outcomeName(file.outcome()));
  json.key("retried").number(file.retried());
  percent(json.key("percent"), file.attempts.back().percent);
  json.key("last_text").string(file.attempts.back().lastText);
  json.key("attempts").array();
  for (const Attempt& attempt : file.attempts) attemptJson(json.item(), attempt);
  json.close();
  if (file.unlisted > 0) json.key("attempts_not_listed").number(file.unlisted);
  json.close();
}

// "error_codes" and "events": the error codes, then the other events, each in line order;
// past kDetailedEvents, how many of each are not listed.
void addEvents(PrettyJson& json, const std::vector<Event>& events,
               const std::array<std::size_t, 6>& unlisted) {
  for (const bool errors : {true, false}) {
    json.key(errors ? "error_codes" : "events").array();
    for (const Event& event : events) {
      if ((event.kind == EventKind::ErrorCode) != errors) continue;
      json.item().object();
      if (!errors) json.key("kind").string(eventKindName(event.kind));
      json.key("line").number(event.at.line);
      if (!event.at.time.empty()) json.key("time").string(event.at.time);
      if (errors) {
        json.key("code").string(event.code);
        json.key("detail").string(event.detail);
      }
      json.close();
    }
    json.close();
  }
  if (const std::size_t n = unlistedErrorCodes(unlisted))
    json.key("error_codes_not_listed").number(n);
  if (const std::size_t n = unlistedOtherEvents(unlisted)) json.key("events_not_listed").number(n);
}

// A session's object in the sessions array up to what needs no more than the session
// itself: its input and number.
void sessionPlace(PrettyJson& json, const DownloadReport& report, std::size_t input,
                  std::size_t number) {
  json.object();
  json.key("input").string(report.inputs()[input]);
  json.key("number").number(number);
}

// Where sessionPlace leaves the writer: in the session's object, in the sessions array, in
// the document, each holding a member.
const PrettyJson::Nesting kInSession = {{'}', true}, {']', true}, {'}', true}};

// The rest of a session's object, from its verdict on, and its end.
void sessionRest(PrettyJson& json, const Session& session) {
  json.key("verdict").string(verdictName(session.verdict));
  json.key("ended_by").string(sessionEndName(session.ended));
  place(json.key("start"), session.start);
  place(json.key("end"), session.end);
  json.key("lines").number(session.lineSpan());
  if (const auto duration = session.durationSeconds()) {
    json.key("duration_seconds").real(*duration);
  } else {
    json.key("duration_seconds").null();
  }
  optionalPlace(json.key("banner"), session.banner);
  optionalPlace(json.key("shell"), session.shell);
  json.key("files").array();
  for (const FileEntry& file : session.files) fileJson(json.item(), file);
  json.close();
  if (session.unlistedFiles > 0) {
    json.key("files_not_listed").object();
    json.key("count").number(session.unlistedFiles);
    json.key("outcome").string(outcomeName(Outcome::Ok));
    json.key("attempts").number(session.unlistedAttempts);
    json.close();
  }
  addEvents(json, session.events, session.unlistedEvents);
  json.close();
}

void sessionJson(PrettyJson& json, const DownloadReport& report, const Session& session) {
  sessionPlace(json, report, session.input, session.number);
  sessionRest(json, session);
}

// Each input's state: "input_states".
void inputStates(PrettyJson& json, const DownloadReport& report) {
  json.array();
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    const InputOutcome outcome = report.inputOutcome(i);
    json.item().object();
    json.key("input").string(report.inputs()[i]);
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
      json.key("input").string(report.inputs()[*problem.input]);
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

}  // namespace

namespace {
void writeJsonDocument(const DownloadReport& report, unsigned threads, int exitStatus,
                       const std::function<void(std::string_view)>& write, bool& inSessionsArray);
}  // namespace

bool writeJsonReport(const DownloadReport& report, unsigned threads, int exitStatus,
                     const std::function<void(std::string_view)>& write) {
  // Memory may run out while the document is made: what was written is then closed by
  // text that needs none, as one valid document that says it is incomplete.
  bool inSessionsArray = false;
  try {
    writeJsonDocument(report, threads, exitStatus, write, inSessionsArray);
  } catch (const std::bad_alloc&) {
    write(inSessionsArray ? "\n  ],\n  \"complete\": false\n}\n"
                          : "{\n  \"verdict\": null,\n  \"complete\": false\n}\n");
    return false;
  }
  return true;
}

namespace {

void writeJsonDocument(const DownloadReport& report, unsigned threads, int exitStatus,
                       const std::function<void(std::string_view)>& write, bool& inSessionsArray) {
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
  for (const std::string& name : report.inputs()) top.item().string(name);
  top.close();
  inputStates(top.key("input_states"), report);
  problems(top.key("problems"), report);
  top.key("sessions").array();
  write(head);
  inSessionsArray = true;

  // Each run starts inside the sessions array, after the sessions before it.
  const PrettyJson::Nesting inSessions = top.nesting();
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
  const std::size_t sessions = ended.size() + report.sessions().size();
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

  std::string tail;
  PrettyJson rest(tail, inSessions);
  rest.filled(sessions > 0);
  rest.close();
  rest.key("outside_sessions").object();
  rest.key("records").number(report.recordsOutsideSessions());
  addEvents(rest, report.strayEvents(), report.unlistedStrayEvents());
  rest.close();
  if (!report.complete()) {
    rest.key("complete");
    tail += "false";
  }
  rest.close();
  tail += '\n';
  inSessionsArray = false;
  write(tail);
}

}  // namespace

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
