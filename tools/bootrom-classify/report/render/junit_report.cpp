#include "junit_report.h"

#include <cstdio>
#include <deque>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "decimal_text.h"
#include "enum_names.h"
#include "html_markup.h"
#include "report_phrases.h"

namespace bootrom_classify {

using junit::InputName;
using junit::SessionLines;

namespace {

// XML's escapes are HTML's five: what the page writes is well-formed XML text too.
using html::escaped;
using html::escapeMarkup;

constexpr const char* kRunName = "bootrom-classify";

void appendSeconds(std::string& out, double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
  out += text;
}

void attribute(std::string& out, const char* name, std::string_view escapedValue) {
  out += ' ';
  out += name;
  out += "=\"";
  out += escapedValue;
  out += '"';
}

void count(std::string& out, const char* name, std::uint64_t value) {
  std::string figure;
  appendNumber(figure, value);
  attribute(out, name, figure);
}

// "console.log, session 2": a suite's name, and its testcases' classname.
std::string suiteName(const std::string& input, std::size_t number) {
  std::string name = escaped(input);
  name += name.empty() ? "session " : ", session ";
  appendNumber(name, number);
  return name;
}

// A testcase; `failure` is empty for a file that passed, else the whole element in it.
void appendTestcase(std::string& out, std::string_view escapedName, const std::string& classname,
                    std::optional<double> seconds, const std::string& failure) {
  out += "    <testcase";
  attribute(out, "name", escapedName);
  attribute(out, "classname", classname);
  if (seconds) {
    out += " time=\"";
    appendSeconds(out, *seconds);
    out += '"';
  }
  if (failure.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n      ";
  out += failure;
  out += "\n    </testcase>\n";
}

// <failure> or <error>, its message an attribute and its detail the text.
std::string problemElement(const char* element, const char* type, std::string_view escapedMessage,
                           std::string_view escapedDetail) {
  std::string out = "<";
  out += element;
  attribute(out, "type", type);
  attribute(out, "message", escapedMessage);
  out += '>';
  out += escapedDetail;
  out += "</";
  out += element;
  out += '>';
  return out;
}

// Of a file that did not end ok: what went wrong, the line and text of its last attempt,
// and the attempts before it.
std::string fileProblem(const FileEntry& file, const Session& session) {
  const Attempt& last = file.attempts.back();
  const Outcome outcome = file.outcome();
  std::string text = progressText(last);
  const std::uint64_t line = last.flaggedLine    ? last.flaggedLine
                             : last.lastTextLine ? last.lastTextLine
                                                 : last.end.line;
  // "NG text (line 12)", "cut off before it was written whole: 50% (line 9)"
  std::string message;
  if (outcome == Outcome::Failed) {
    message = text.empty() ? "failed" : text;
  } else {
    message = session.ended == SessionEnd::Open ? "still being written when the run ended"
                                                : "cut off before it was written whole";
    if (!text.empty()) message += ": " + text;
  }
  message += " (line ";
  appendNumber(message, line);
  message += ')';
  std::string detail = message;
  const std::string earlier = earlierAttempts(file);
  if (!earlier.empty()) detail += "; before it, " + earlier;
  std::string escapedMessage;
  escapeMarkup(escapedMessage, message);
  std::string escapedDetail;
  escapeMarkup(escapedDetail, detail);
  return outcome == Outcome::Failed
             ? problemElement("failure", "failed", escapedMessage, escapedDetail)
             : problemElement("error", outcomeName(outcome), escapedMessage, escapedDetail);
}

std::optional<double> fileSeconds(const FileEntry& file, const Session& session) {
  const std::optional<double> from = session.secondsFromStart(file.attempts.front().start);
  const std::optional<double> to = session.secondsFromStart(file.attempts.back().end);
  if (!from || !to) return std::nullopt;
  return *to - *from;
}

void appendProperty(std::string& out, const char* name, std::string_view escapedValue) {
  out += "      <property";
  attribute(out, "name", name);
  attribute(out, "value", escapedValue);
  out += "/>\n";
}

// The session's console lines, bounded: the first kHeadLines and the last kTailLines,
// each cut at kLineBytes.
class SystemOut {
 public:
  explicit SystemOut(std::string& out) : out(out) {}

  void line(std::string_view text) {
    ++seen;
    if (seen <= junit::kHeadLines) {
      append(out, text);
      return;
    }
    if (tail.size() == junit::kTailLines) {
      tail.pop_front();
      ++left;
    }
    tail.emplace_back();
    append(tail.back(), text);
  }

  void finish() {
    if (left > 0) {
      out += "[";
      appendNumber(out, left);
      out += " lines not shown]\n";
    }
    for (const std::string& kept : tail) out += kept;
  }

 private:
  static void append(std::string& to, std::string_view text) {
    std::size_t shown = text.size();
    if (shown > junit::kLineBytes) {
      // Cut before a UTF-8 character that would not fit whole.
      shown = junit::kLineBytes;
      for (int back = 0; back < 3 && (static_cast<unsigned char>(text[shown]) & 0xc0) == 0x80;
           ++back) {
        --shown;
      }
    }
    escapeMarkup(to, printable(text.substr(0, shown)));
    if (shown < text.size()) {
      to += " [";
      appendNumber(to, text.size() - shown);
      to += " bytes not shown]";
    }
    to += '\n';
  }

  std::string& out;
  std::uint64_t seen = 0;
  std::uint64_t left = 0;  // lines between the head and the tail
  std::deque<std::string> tail;
};

void appendSystemOut(std::string& out, const Session& session, const std::string& input,
                     const SessionLines& lines) {
  out += "    <system-out>";
  std::string where = "lines ";
  appendNumber(where, session.start.line);
  where += "-";
  appendNumber(where, session.end.line);
  if (!input.empty()) where += " of " + printable(input);
  std::string text;
  SystemOut kept(text);
  const bool read =
      lines && lines(session.input, session.start.line, session.end.line,
                     [&kept](std::uint64_t, std::string_view line) { kept.line(line); });
  if (read) {
    kept.finish();
    escapeMarkup(out, where);
    out += ":\n";
    out += text;
  } else {
    out += "The console lines of this session are not kept: they are ";
    escapeMarkup(out, where);
    out +=
        " (an input read as it arrives, or a file that can no longer be opened, is not read "
        "again; --save FILE keeps a live input).\n";
  }
  out += "</system-out>\n";
}

// A session's <testsuite>, whole.
void appendSuite(std::string& out, const Session& session, const std::string& input,
                 const SessionLines& lines) {
  const std::string name = suiteName(input, session.number);
  std::string cases;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t tests = 0;
  for (const FileEntry& file : session.files) {
    const Outcome outcome = file.outcome();
    failures += outcome == Outcome::Failed ? 1 : 0;
    errors += outcome == Outcome::Incomplete ? 1 : 0;
    ++tests;
    appendTestcase(cases, escaped(file.path), name, fileSeconds(file, session),
                   outcome == Outcome::Ok ? std::string() : fileProblem(file, session));
  }
  if (session.unlistedFiles > 0) {
    std::string unlisted = "(";
    appendNumber(unlisted, session.unlistedFiles);
    unlisted += " more files, each ok)";
    appendTestcase(cases, unlisted, name, std::nullopt, "");
    ++tests;
  }
  if (session.fileCount() == 0) {
    appendTestcase(cases, "(no file written)", name, std::nullopt,
                   problemElement("error", "incomplete", "the session wrote no file",
                                  "the session wrote no file"));
    ++tests;
    ++errors;
  }
  out += "  <testsuite";
  attribute(out, "name", name);
  count(out, "tests", tests);
  count(out, "failures", failures);
  count(out, "errors", errors);
  count(out, "skipped", 0);
  if (const std::optional<double> seconds = session.durationSeconds()) {
    out += " time=\"";
    appendSeconds(out, *seconds);
    out += '"';
  }
  out += ">\n    <properties>\n";
  appendProperty(out, "input", escaped(input));
  std::string number;
  appendNumber(number, session.number);
  appendProperty(out, "session", number);
  appendProperty(out, "verdict", verdictName(session.verdict));
  std::string span;
  appendNumber(span, session.start.line);
  span += '-';
  appendNumber(span, session.end.line);
  appendProperty(out, "lines", span);
  out += "    </properties>\n";
  out += cases;
  appendSystemOut(out, session, input, lines);
  out += "  </testsuite>\n";
}

// A suite of one testcase with an error, for what has no session to show.
void appendErrorSuite(std::string& out, std::string_view escapedName,
                      const std::vector<std::pair<std::string, std::string>>& cases) {
  out += "  <testsuite";
  attribute(out, "name", escapedName);
  count(out, "tests", cases.size());
  count(out, "failures", 0);
  count(out, "errors", cases.size());
  count(out, "skipped", 0);
  out += ">\n";
  for (const auto& [name, message] : cases) {
    appendTestcase(out, name, std::string(escapedName), std::nullopt,
                   problemElement("error", "trouble", message, message));
  }
  out += "  </testsuite>\n";
}

// The inputs without a download session, then the run's problems.
std::string tailOf(const DownloadReport& report) {
  std::string tail;
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    if (report.inputOutcome(i).sessions.sessions > 0) continue;
    appendErrorSuite(tail, escaped(report.inputs()[i]),
                     {{"download session", "no download session in the input"}});
  }
  std::vector<std::pair<std::string, std::string>> problems;
  for (const ReportProblem& problem : report.problems()) {
    std::string name = problem.input ? escaped(report.inputs()[*problem.input]) : kRunName;
    if (problem.line > 0) {
      name += ":";
      appendNumber(name, problem.line);
    }
    problems.emplace_back(std::move(name), escaped(problem.message));
  }
  if (!report.complete()) {
    problems.emplace_back("(report cut short)",
                          "memory ran out: the report holds what was made before");
  }
  if (!problems.empty()) appendErrorSuite(tail, "problems of the run", problems);
  tail += "</testsuites>\n";
  return tail;
}

// Memory ran out while the document was written: it is closed, between two suites, by
// text that needs none.
constexpr std::string_view kCutShortEnd =
    "  <testsuite name=\"problems of the run\" tests=\"1\" failures=\"0\" errors=\"1\" "
    "skipped=\"0\">\n"
    "    <testcase name=\"(report cut short)\" classname=\"problems of the run\">\n"
    "      <error type=\"trouble\" message=\"out of memory while the report was written\">"
    "out of memory while the report was written; it is cut short here</error>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

class JunitOutlet : public SessionOutlet {
 public:
  JunitOutlet(InputName inputName, SessionLines lines)
      : inputName(std::move(inputName)), lines(std::move(lines)) {}
  SessionRenderer anywhere() const override { return {}; }
  void take(const Session* session, std::string&&, EndedSession& ended,
            SessionSpill& spill) override {
    text.clear();
    appendSuite(text, *session, inputName(session->input), lines);
    ended.text = spill.append(text);
  }

 private:
  InputName inputName;
  SessionLines lines;
  std::string text;
};

}  // namespace

bool writeJunitReport(const DownloadReport& report, const SessionLines& lines,
                      const std::function<void(std::string_view)>& write) {
  bool opened = false;
  try {
    write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"bootrom-classify\">\n");
    opened = true;
    for (const EndedSession& ended : report.endedSessions()) {
      report.spill()->copy(ended.text, write);
    }
    std::string suite;
    for (const Session& session : report.sessions()) {
      suite.clear();
      appendSuite(suite, session, report.inputs()[session.input], lines);
      write(suite);
    }
    write(tailOf(report));
  } catch (const std::bad_alloc&) {
    if (!opened) write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n");
    write(kCutShortEnd);
    return false;
  }
  return true;
}

void appendJunitReport(std::string& out, const DownloadReport& report, const SessionLines& lines) {
  writeJunitReport(report, lines, [&out](std::string_view text) { out += text; });
}

std::shared_ptr<SessionOutlet> junitSessionOutlet(InputName inputName, SessionLines lines) {
  return std::make_shared<JunitOutlet>(std::move(inputName), std::move(lines));
}

}  // namespace bootrom_classify
