/*
 * Builds a JSON tree from a DownloadReport and appends its text, ending in a line feed, to the
 * caller's string. Small converters nest as the data does: a session holds files, a file its
 * attempts, an attempt its start and end places. Events are split the same way for a session and
 * for the stray ones outside sessions. The ordered JSON type keeps keys in the order they are
 * inserted, so the order of the code is the order of the output.
 */
#include "report/json_report.h"

#include <nlohmann/json.hpp>

#include "report/enum_text.h"
#include "report/report_exit.h"
#include "report/report_format.h"

namespace bootrom_classify {

namespace {

using Json = nlohmann::ordered_json;

// A missing time or figure leaves its key out instead of giving null, so a script has to test for
// the key.
Json place(const Point& point) {
  Json json{{"line", point.line}};
  if (!point.time.empty()) json["time"] = point.time;
  if (point.seconds) json["seconds"] = *point.seconds;
  return json;
}

Json optionalPlace(const std::optional<Point>& point) {
  return point ? place(*point) : Json(nullptr);
}

// A negative value stands for no percentage and gives null, while 0 stays 0.
Json percent(int value) { return value >= 0 ? Json(value) : Json(nullptr); }

// A flaggedLine of 0 means none and gives null; real line numbers start at 1.
Json attemptJson(const Attempt& attempt) {
  return {{"start", place(attempt.start)},
          {"end", place(attempt.end)},
          {"outcome", outcomeName(attempt.outcome())},
          {"percent", percent(attempt.percent)},
          {"last_text", attempt.lastText},
          {"flagged_line", attempt.flaggedLine ? Json(attempt.flaggedLine) : Json(nullptr)}};
}

// The file's own percent and last_text are those of its last attempt, so a file must have at least
// one attempt here.
Json fileJson(const FileEntry& file) {
  Json attempts = Json::array();
  for (const Attempt& attempt : file.attempts) attempts.push_back(attemptJson(attempt));
  return {{"path", file.path},
          {"kind", fileKindName(file.kind)},
          {"outcome", outcomeName(file.outcome())},
          {"retried", file.retried()},
          {"percent", percent(file.attempts.back().percent)},
          {"last_text", file.attempts.back().lastText},
          {"attempts", std::move(attempts)}};
}

// Both arrays are made first, so they are present even without events. An error code goes to its
// own array without a "kind" key, since the array already tells it.
void addEvents(Json& into, const std::vector<Event>& events) {
  into["error_codes"] = Json::array();
  into["events"] = Json::array();
  for (const Event& event : events) {
    const bool error = event.kind == EventKind::ErrorCode;
    Json json = error ? Json::object() : Json{{"kind", eventKindName(event.kind)}};
    json["line"] = event.at.line;
    if (!event.at.time.empty()) json["time"] = event.at.time;
    if (error) {
      json["code"] = event.code;
      json["detail"] = event.detail;
    }
    into[error ? "error_codes" : "events"].push_back(std::move(json));
  }
}

// The order of the names has to follow the enumerators of SessionEnd.
const char* endName(SessionEnd end) {
  static const char* const names[] = {"open", "next_session", "end_of_input"};
  return textOf(names, end);
}

Json sessionJson(const DownloadReport& report, const Session& session) {
  Json files = Json::array();
  for (const FileEntry& file : session.files) files.push_back(fileJson(file));
  const auto duration = session.durationSeconds();
  Json json{{"input", report.inputs()[session.input]},
            {"verdict", verdictName(session.verdict)},
            {"ended_by", endName(session.ended)},
            {"start", place(session.start)},
            {"end", place(session.end)},
            {"lines", session.lineSpan()},
            {"duration_seconds", duration ? Json(*duration) : Json(nullptr)},
            {"banner", optionalPlace(session.banner)},
            {"shell", optionalPlace(session.shell)},
            {"files", std::move(files)}};
  addEvents(json, session.events);
  return json;
}

}  // namespace

void appendJsonReport(std::string& out, const DownloadReport& report) {
  Json sessions = Json::array();
  for (const Session& session : report.sessions()) sessions.push_back(sessionJson(report, session));
  Json outside{{"records", report.recordsOutsideSessions()}};
  addEvents(outside, report.strayEvents());
  // Without sessions there is no verdict to give, so it is null and overallVerdict is not called.
  const Json json{
      {"verdict",
       report.sessions().empty() ? Json(nullptr) : Json(verdictName(overallVerdict(report)))},
      {"summary", overallSummary(report)},
      {"exit_status", reportExitStatus(report)},
      {"records", report.records()},
      {"inputs", report.inputs()},
      {"sessions", std::move(sessions)},
      {"outside_sessions", std::move(outside)}};
  // The replace handler matters: by default dump throws on bytes that are not valid UTF-8, which
  // console noise can bring in.
  out += json.dump(2, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

}  // namespace bootrom_classify
