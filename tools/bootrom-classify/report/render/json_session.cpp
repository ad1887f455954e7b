#include "json_session.h"

#include "enum_names.h"
#include "escaped_name.h"

namespace bootrom_classify::report_json {

namespace {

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

// A time that the port was away: where in the capture (the same line at both ends, as
// nothing was read meanwhile) and when by the run's clock.
void absenceJson(PrettyJson& json, std::uint64_t line, const Absence& absence) {
  for (const bool start : {true, false}) {
    json.key(start ? "start" : "end").object();
    json.key("line").number(line);
    json.key("time").string(start ? absence.went : absence.until);
    json.close();
  }
  json.key("duration_seconds").real(absence.seconds);
  json.key("came_back").boolean(absence.back);
}

// A negative value means that there is no percentage and becomes null, while 0 stays a figure: -1
// gives null, 0 gives 0.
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

// The file's own percentage and last text are those of its latest attempt, so `attempts` must hold
// at least one: back() on an empty vector is undefined.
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

}  // namespace

void addEvents(PrettyJson& json, const std::vector<Event>& events, const EventCounts& unlisted) {
  // Goes over the events twice, error codes first, so each list keeps the order of `events`: an
  // error code, a reboot and an error code give two entries, then one. Both arrays are written
  // even when empty.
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
      if (event.absence) absenceJson(json, event.at.line, *event.absence);
      json.close();
    }
    json.close();
  }
  if (const std::size_t n = unlistedErrorCodes(unlisted))
    json.key("error_codes_not_listed").number(n);
  if (const std::size_t n = unlistedOtherEvents(unlisted)) json.key("events_not_listed").number(n);
}

void sessionPlace(PrettyJson& json, const DownloadReport& report, std::size_t input,
                  std::size_t number) {
  json.object();
  json.key("input").string(escapedName(report.inputs()[input]));
  json.key("number").number(number);
}

// Must match what sessionPlace leaves open. `true` marks a level that has a member already, so the
// first key of sessionRest is set off by a comma from "number".
const PrettyJson::Nesting kInSession = {{'}', true}, {']', true}, {'}', true}};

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
    // A constant, not a count: it holds only while files with another outcome stay in
    // session.files.
    json.key("outcome").string(outcomeName(Outcome::Ok));
    json.key("attempts").number(session.unlistedAttempts);
    json.close();
  }
  addEvents(json, session.events, session.unlistedEvents);
  // Closes the object that sessionPlace opened.
  json.close();
}

void sessionJson(PrettyJson& json, const DownloadReport& report, const Session& session) {
  sessionPlace(json, report, session.input, session.number);
  sessionRest(json, session);
}

}  // namespace bootrom_classify::report_json
