// The report's text, JSON and HTML forms and the live view's frames.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <nlohmann/json.hpp>

#include "console_corpus.h"
#include "enum_names.h"
#include "enum_text.h"
#include "escaped_name.h"
#include "html_report.h"
#include "json_report.h"
#include "live_frame.h"
#include "report_exit.h"
#include "report_phrases.h"
#include "report_test_support.h"
#include "text_report.h"

namespace bootrom_classify {
namespace {

// Checks what the text, JSON and HTML writers and the live view make of a download report. Most
// tests build a capture as a string of console lines, have the helpers classify and feed it into a
// DownloadReport, finish the report and compare the rendered text with literals, with searches in
// the page or with parsed JSON. The JSON writer is also held to a reference that builds the same
// document whole with nlohmann, and the HTML writer to its own unthreaded output. Reports written
// through a session outlet must equal those of a model that keeps its sessions. The live view
// tests share a fixture that feeds one line at a time and looks at the frame after it.
std::string sampleCapture() {
  std::ifstream in(KELS_SAMPLE_CAPTURE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One session with two files: an announced upload that ends in NG!, which makes the verdict
// failed, and BOOTROM left at 20%. The path holds the characters HTML must quote, and the last
// line a raw escape sequence, so the same capture serves the tests of verdicts, escaping and
// control bytes.
const char* const kFailedTwice =
    "DLM,Download Mode Version 3.14\n"
    "DLM,///Upload '/fw/<b>&\"x\".bin'. Do not cut power.///\n"
    "DLM,[/fw/<b>&\"x\".bin /Upload] NG!\n"
    "DLM,[BOOTROM] \x1b[2J 20%\n";

TEST(TextReport, SampleCapture) {
  std::string out;
  appendTextReport(out, testing::reportOf(sampleCapture()), false);
  EXPECT_EQ(out,
            "Download report: succeeded\n"
            "\n"
            "Session 1: SUCCEEDED\n"
            "  lines 2-24 (23 lines); download mode at line 3, download shell at line 5\n"
            "  FILE                     ATTEMPTS  PROGRESS                              OUTCOME  "
            "LINES  EARLIER ATTEMPTS\n"
            "  BOOTROM                  1         50% Verify OK                         ok       "
            "8-10\n"
            "  /fw/engine/main.bin      1         35% Upgrading complete                ok       "
            "11-13\n"
            "  /fw/engine/panel/ui.bin  2         OK                                    ok       "
            "14-18  attempt 1 failed at line 16\n"
            "  fonts.pkg *              1         error 12 ignored, Upgrading complete  ok       "
            "19\n"
            "  * written with no upload line\n"
            "  Error codes: E1203,7 (line 2)\n"
            "  Events: reboot (line 20), asks for the reset key (line 21), asks for a power cycle "
            "(line 22), deep sleep in (line 23), deep sleep out (line 24)\n");
}

TEST(TextReport, ColoursOnlyWhenAskedAndNoControlBytesFromTheCapture) {
  const DownloadReport report = testing::reportOf(kFailedTwice);
  std::string plain, coloured;
  appendTextReport(plain, report, false);
  appendTextReport(coloured, report, true);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
  // The capture's escape byte must come out as the four visible characters \x1b, so the reader
  // still sees that something was there.
  EXPECT_NE(plain.find("\\x1b[2J 20%"), std::string::npos) << plain;
  EXPECT_NE(coloured.find("\x1b[1;31mFAILED\x1b[0m"), std::string::npos) << coloured;
  // The coloured form has escape bytes of its own, so a search for the bare byte would prove
  // nothing here; what must be missing is the capture's clear-screen sequence.
  EXPECT_EQ(coloured.find("\x1b[2J"), std::string::npos);
}

// The duration is the last time less the first, 65.0 - 0.0 = 65 s, shown as 1 min 05 s with the
// seconds padded to two digits. The times are shown as the stamps were written, not worked out
// from the seconds.
TEST(TextReport, TimesAndDurationWhenTheCaptureHasThem) {
  DownloadReport report;
  testing::feedLines(report, {{"DLM,Download Mode Version 3.14", TimeStamp{"10:00:00", 0.0}},
                              {"DLM,[a.bin] OK", TimeStamp{"10:01:05", 65.0}}});
  report.finish();
  std::string out;
  appendTextReport(out, report, false);
  EXPECT_NE(out.find("lines 1-2 (2 lines), 10:00:00 to 10:01:05, 1 min 05 s"), std::string::npos)
      << out;
}

// Written by several threads, each a run of sessions, the text is the one thread's, for
// counts of sessions that split evenly and that do not.
TEST(TextReport, SeveralThreadsWriteTheSameText) {
  // 600 divides evenly by 2, 3 and 8 threads, while 1031 divides by none of them. A single copy
  // leaves more threads than sessions.
  for (const int copies : {1, 600, 1031}) {
    std::string capture;
    // Failed and succeeded sessions are mixed, so their texts differ in length and content and a
    // run put in the wrong place would show in the comparison.
    for (int i = 0; i < copies; ++i) capture += i % 3 == 0 ? kFailedTwice : sampleCapture();
    const DownloadReport report = testing::reportOf(capture);
    std::string oneThread;
    appendTextReport(oneThread, report, false);
    for (const unsigned threads : {2u, 3u, 8u}) {
      // The text already in the string must survive: the writer appends, also when several threads
      // fill in the parts.
      std::string several = "kept: ";
      appendTextReport(several, report, false, threads);
      EXPECT_EQ(several, "kept: " + oneThread) << copies << " copies, " << threads << " threads";
    }
  }
}

// Reads the report back through a parser, so this test fixes keys and values but not layout or key
// order; the comparison with the whole document covers those.
TEST(JsonReport, SampleCaptureKeys) {
  std::string out;
  appendJsonReport(out, testing::reportOf(sampleCapture()));
  const auto json = nlohmann::json::parse(out);
  EXPECT_EQ(json["verdict"], "succeeded");
  EXPECT_EQ(json["exit_status"], 0);
  EXPECT_EQ(json["records"], 22);
  ASSERT_EQ(json["sessions"].size(), 1u);
  const auto& session = json["sessions"][0];
  EXPECT_EQ(session["input"], "capture.log");
  EXPECT_EQ(session["ended_by"], "end_of_input");
  EXPECT_EQ(session["start"]["line"], 2);
  EXPECT_EQ(session["banner"]["line"], 3);
  // The sample carries no time stamps, so the key is present with null rather than missing or 0.
  EXPECT_TRUE(session["duration_seconds"].is_null());
  ASSERT_EQ(session["files"].size(), 4u);
  const auto& ui = session["files"][2];
  EXPECT_EQ(ui["path"], "/fw/engine/panel/ui.bin");
  // Retries are the attempts after the first: two attempts give 1.
  EXPECT_EQ(ui["retried"], 1);
  EXPECT_EQ(ui["attempts"][0]["outcome"], "failed");
  EXPECT_EQ(ui["attempts"][0]["flagged_line"], 16);
  EXPECT_EQ(ui["attempts"][1]["outcome"], "ok");
  EXPECT_EQ(session["files"][0]["percent"], 50);
  EXPECT_EQ(session["files"][3]["kind"], "unannounced");
  EXPECT_EQ(session["error_codes"][0],
            nlohmann::json::parse(R"({"line":2,"code":"1203","detail":"7"})"));
  // Error codes have their own array, so index 4 is the fifth event that is not an error code:
  // after the reboot, the two requests and deep sleep in comes deep sleep out.
  EXPECT_EQ(session["events"][4], nlohmann::json::parse(R"({"kind":"deep_sleep_out","line":24})"));
}

// The bytes ff and fe can't occur in UTF-8. Each becomes one U+FFFD, written as the three bytes ef
// bf bd, so two bad bytes give two marks. Without the repair the parse below would throw.
TEST(JsonReport, InvalidUtf8StaysValidJson) {
  std::string out;
  appendJsonReport(out, testing::reportOf("DLM,[a.bin] \xff\xfe OK\n"));
  const auto json = nlohmann::json::parse(out);
  EXPECT_EQ(json["sessions"][0]["files"][0]["last_text"], "\xef\xbf\xbd\xef\xbf\xbd OK");
  EXPECT_EQ(json["exit_status"], 0);
}

// The JSON report built as one nlohmann document and dumped whole: the form that the
// streamed report must keep byte for byte.
namespace whole_document {

using Json = nlohmann::ordered_json;

// A time or seconds that the capture did not give is left out of the object, unlike a missing
// banner or shell, which optionalPlace writes as null. The streamed report has to keep the same
// distinction.
Json place(const Point& point) {
  Json json{{"line", point.line}};
  if (!point.time.empty()) json["time"] = point.time;
  if (point.seconds) json["seconds"] = *point.seconds;
  return json;
}

Json optionalPlace(const std::optional<Point>& point) {
  return point ? place(*point) : Json(nullptr);
}

// A negative value means that no percentage was seen and gives null; 0 is a real percentage and
// stays 0.
Json percent(int value) { return value >= 0 ? Json(value) : Json(nullptr); }

// The braces list pairs that start with a string, which nlohmann turns into an object;
// ordered_json keeps them in the order written, and that order is part of the bytes compared. A
// flagged line of 0 means none, as lines are numbered from 1, and becomes null.
Json attemptJson(const Attempt& attempt) {
  return {{"start", place(attempt.start)},
          {"end", place(attempt.end)},
          {"outcome", outcomeName(attempt.outcome())},
          {"percent", percent(attempt.percent)},
          {"last_text", attempt.lastText},
          {"flagged_line", attempt.flaggedLine ? Json(attempt.flaggedLine) : Json(nullptr)}};
}

// The file's own percentage and last text are those of its latest attempt, so the file must have
// at least one attempt: back() on an empty list is undefined.
Json fileJson(const FileEntry& file) {
  // Starting from array() matters for an empty list: a default Json is null and would be dumped as
  // null instead of []. The same holds for the other lists built here.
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

// Splits one list of events into two arrays by kind, keeping the order within each. It serves both
// a session's events and those outside sessions, which gives both places the same keys.
void addEvents(Json& into, const std::vector<Event>& events) {
  // Both arrays are made before the loop so that the keys exist even with no events, and so that
  // error_codes precedes events whatever kind comes first.
  into["error_codes"] = Json::array();
  into["events"] = Json::array();
  for (const Event& event : events) {
    const bool error = event.kind == EventKind::ErrorCode;
    // An error code needs no kind, since its array already says it; other events start with the
    // kind, so that it comes before the line in key order.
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

// An input's name, its bytes that are not UTF-8 escaped.
Json nameOf(const DownloadReport& report, std::size_t input) {
  return escapedName(report.inputs()[input]);
}

Json sessionJson(const DownloadReport& report, const Session& session) {
  static const char* const endNames[] = {"open", "next_session", "end_of_input"};
  Json files = Json::array();
  for (const FileEntry& file : session.files) files.push_back(fileJson(file));
  const auto duration = session.durationSeconds();
  Json json{{"input", nameOf(report, session.input)},
            {"number", session.number},
            {"verdict", verdictName(session.verdict)},
            {"ended_by", textOf(endNames, session.ended)},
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

std::string dump(const DownloadReport& report) {
  Json sessions = Json::array();
  for (const Session& session : report.sessions()) sessions.push_back(sessionJson(report, session));
  Json outside{{"records", report.recordsOutsideSessions()}};
  addEvents(outside, report.strayEvents());
  Json states = Json::array();
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    const InputOutcome outcome = report.inputOutcome(i);
    states.push_back({{"input", nameOf(report, i)},
                      {"state", outcome.last ? Json(verdictName(*outcome.last)) : Json(nullptr)},
                      {"summary", inputSummary(outcome)},
                      {"sessions", outcome.sessions.sessions}});
  }
  Json inputs = Json::array();
  for (std::size_t i = 0; i < report.inputs().size(); ++i) inputs.push_back(nameOf(report, i));
  Json problems = Json::array();
  for (const ReportProblem& problem : report.problems()) {
    problems.push_back({{"input", problem.input ? nameOf(report, *problem.input) : Json(nullptr)},
                        {"line", problem.line ? Json(problem.line) : Json(nullptr)},
                        {"message", problem.message}});
  }
  const Json json{
      {"verdict", anySession(report) ? Json(verdictName(overallVerdict(report))) : Json(nullptr)},
      {"summary", overallSummary(report)},
      {"exit_status", reportExitStatus(report)},
      {"records", report.records()},
      {"inputs", std::move(inputs)},
      {"input_states", std::move(states)},
      {"problems", std::move(problems)},
      {"sessions", std::move(sessions)},
      {"outside_sessions", std::move(outside)}};
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace whole_document

using StreamedReport = std::function<void(const DownloadReport&, unsigned,
                                          const std::function<void(std::string_view)>&)>;

// The pieces that a streamed report hands on, in order.
std::vector<std::string> piecesOf(const StreamedReport& render, const DownloadReport& report,
                                  unsigned threads) {
  // Each piece is copied into a string of its own, since a view may point into a buffer that the
  // writer reuses after the call. The callback takes no lock, so the pieces have to be handed on
  // one at a time, whatever the number of threads.
  std::vector<std::string> pieces;
  render(report, threads, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

// Equal texts, or where they part: gtest's diff of two long reports would take too long.
::testing::AssertionResult sameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // The search stops at the end of the shorter text, as mismatch with one end given would read
  // past the other. If one text is the start of the other, the place found is the shorter one's
  // length.
  const auto at = static_cast<std::size_t>(
      std::mismatch(got.begin(),
                    got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())),
                    want.begin())
          .first -
      got.begin());
  // Shows up to 80 bytes before the difference and as many from it on: a difference at byte 1000
  // shows bytes 920 to 1079. The start is at most the shorter length, so substr is in range for
  // both texts.
  const std::size_t from = at > 80 ? at - 80 : 0;
  return ::testing::AssertionFailure()
         << "the texts (" << got.size() << " and " << want.size() << " bytes) part at byte " << at
         << ":\n got: ..." << got.substr(from, 160) << "\nwant: ..." << want.substr(from, 160);
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// Texts that JSON must escape or repair and HTML must quote: control bytes, quotes and a
// backslash, bytes that are not UTF-8 (a stray continuation, an overlong form, a
// surrogate, a sequence cut short at the end of a text) beside valid UTF-8, and a path
// that would end the page's script if it were not escaped.
const char* const kTrickyTexts =
    "DLM,Download Mode Version 3.14\n"
    "DLM,///Upload '/fw/</script><script>alert(1)</script>.bin'. Do not cut power.///\n"
    "DLM,[/fw/</script><script>alert(1)</script>.bin /Upload] NG!\n"
    "DLM,///Upload '/fw/tab\there\\back\"slash\".bin'. Do not cut power.///\n"
    "DLM,[slash\".bin] \x01\x1f\x7f 40% \xc3\xbc\xe2\x82\xac\xf0\x9f\x94\xa5\n"
    "DLM,[z.bin] \x80 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82\n"
    "DLM,[y.bin] OK \xe2\x82\n"
    "ECODE,E12,7,note\x02\n";

// Feeds several captures into one report. An input is begun before its lines are fed, the line
// numbers start again at 1 in each, and finish() comes once, after the last, to end the session
// still open.
DownloadReport reportOfInputs(const std::vector<std::pair<std::string, std::string>>& inputs) {
  DownloadReport report;
  for (const auto& [name, capture] : inputs) {
    report.beginInput(name);
    testing::feedLines(report, testing::splitLines(capture));
  }
  report.finish();
  return report;
}

// Times whose figures nlohmann writes in each of its forms: whole, fraction, exponent.
DownloadReport oddlyTimedDownload() {
  DownloadReport report;
  // The second banner starts a new session, so there are two durations: from 0.1 to 1e21 and from
  // 1e-7 to 123456789.125. The value 0.30000000000000004 needs all its 17 digits to be read back
  // the same, and the second stamp's text has a control byte and a bad byte, as times need
  // escaping too.
  testing::feedLines(report, {{"DLM,Download Mode Version 3.14", TimeStamp{"t0", 0.1}},
                              {"DLM,[a.bin] 50%", TimeStamp{"t\x01\xff", 0.30000000000000004}},
                              {"DLM,[a.bin] OK", TimeStamp{"t2", 1e21}},
                              {"DLM,Download Mode Version 3.14", TimeStamp{"t3", 1e-7}},
                              {"DLM,[b.bin] OK", TimeStamp{"t4", 123456789.125}}});
  report.finish();
  return report;
}

// Many sessions, so that they are written in several runs: counts that split evenly into
// runs and that do not.
std::string manySessions(int copies, const std::string& sample) {
  // Starts with an error code and a reboot ahead of the first banner, so that the long reports
  // also have events that come before any download.
  std::string capture = "ECODE,E7,1\nEXT,+++ REBOOT +++\n";
  for (int i = 0; i < copies; ++i) {
    // Turns through three kinds of session: failed, succeeded and tricky. About two thirds do not
    // succeed, so at 600 and 1031 copies there are more than the 200 such sessions that the page
    // draws.
    capture += i % 3 == 0 ? kFailedTwice : i % 3 == 1 ? sample : kTrickyTexts;
  }
  return capture;
}

// The reports that both streaming tests run through, each with a name for the failure messages.
// They go from no session at all to over a thousand, as the beginning, the end and the joints
// between pieces are where a streamed form can differ.
std::vector<std::pair<std::string, DownloadReport>> reportsToStream() {
  const std::string sample = sampleCapture();
  std::vector<std::pair<std::string, DownloadReport>> reports;
  reports.emplace_back("sample", testing::reportOf(sample));
  reports.emplace_back("failed twice", testing::reportOf(kFailedTwice));
  reports.emplace_back("tricky texts", testing::reportOf(kTrickyTexts));
  reports.emplace_back("stray events", testing::reportOf("ECODE,E1,2\nEXT,+++ REBOOT +++\n" +
                                                         sample + "ECODE,E3,4\n"));
  // Records but no banner, so there is no session; the next report has not even a record. Both
  // must still give a complete document.
  reports.emplace_back("no download", testing::reportOf("ECODE,E1,2\nDLM,DEEPSLEEP IN\n"));
  reports.emplace_back("nothing", testing::reportOf(""));
  reports.emplace_back("timed", testing::timedDownload());
  reports.emplace_back("oddly timed", oddlyTimedDownload());
  // Names of inputs need the same care as texts from the capture: this has quotes, a backslash, a
  // bad byte, an escape byte and an empty name. The third input has no session, so its state is
  // the empty one.
  reports.emplace_back("inputs", reportOfInputs({{"a \"1\"\\\xff.log", sample},
                                                 {"b\x1b.log", kTrickyTexts},
                                                 {"", "ECODE,E5,6\n"}}));
  // The counts sit around multiples of 256, the number of sessions by which the streaming tests
  // reckon the pieces: exactly one multiple, then two and four with a remainder.
  reports.emplace_back("256 sessions", testing::reportOf(manySessions(256, sample)));
  reports.emplace_back("600 sessions", testing::reportOf(manySessions(600, sample)));
  reports.emplace_back("1031 sessions", testing::reportOf(manySessions(1031, sample)));
  return reports;
}

// Streamed on any number of threads, the JSON report has the bytes of the whole document,
// and a long one comes in several pieces.
TEST(JsonReport, StreamedIsTheWholeDocument) {
  for (const auto& [name, report] : reportsToStream()) {
    const std::string reference = whole_document::dump(report);
    std::string appended = "kept: ";
    appendJsonReport(appended, report);
    EXPECT_TRUE(sameText(appended, "kept: " + reference)) << name;
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      const auto pieces = piecesOf(
          [](const DownloadReport& r, unsigned n, const std::function<void(std::string_view)>& w) {
            // The exit status is an argument of the JSON writer, so this wrapper works it out and
            // gives the writer the same shape as the HTML one for piecesOf.
            writeJsonReport(r, n, reportExitStatus(r), w);
          },
          report, threads);
      EXPECT_TRUE(sameText(joined(pieces), reference)) << name << ", " << threads << " threads";
      // At least two pieces, and one more for each full 256 sessions: 1031 sessions need 2 + 4 =
      // 6. This shows that a long report is handed on in parts instead of being gathered into one
      // string.
      EXPECT_GE(pieces.size(), 2 + report.sessions().size() / 256) << name;
    }
  }
}

// The page, streamed on any number of threads, is the page written on one, with the place
// of every session once (its section, or past the sessions the page draws its row in the
// table of sessions), the sections in order, and nothing from the capture that ends the
// script early.
TEST(HtmlReport, StreamedIsThePageWrittenWhole) {
  for (const auto& [name, report] : reportsToStream()) {
    std::string page;
    appendHtmlReport(page, report);
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      const auto pieces = piecesOf(writeHtmlReport, report, threads);
      EXPECT_TRUE(sameText(joined(pieces), page)) << name << ", " << threads << " threads";
      EXPECT_GE(pieces.size(), 2 + report.sessions().size() / 256) << name;
    }
    // rfind with position 0 can match at the very start alone, which makes it a test of the
    // beginning that does not search the whole page.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u) << name;
    // The first closing script tag has to be the page's own at its end. The tricky path contains
    // such a tag, so if it came through unescaped the first match would be earlier.
    EXPECT_EQ(page.find("</script>"), page.rfind("</script></body></html>\n")) << name;
    for (const Session& session : report.sessions()) {
      // The model counts inputs from 0 and the page from 1. The closing quote is part of the
      // search, otherwise session 1 would also be found in the id of session 10.
      const std::string id = "id=\"input-" + std::to_string(session.input + 1) + "-session-" +
                             std::to_string(session.number) + "\"";
      const std::size_t at = page.find(id);
      ASSERT_NE(at, std::string::npos) << name << ", " << id;
      EXPECT_EQ(page.find(id, at + 1), std::string::npos) << name << ", " << id;
    }
    std::size_t sections = 0;
    // Steps from one section to the next; adding 1 to the position keeps find from returning the
    // same match again.
    for (std::size_t at = 0, last = 0;
         (at = page.find("<section class=\"session\" data-session=\"", at)) != std::string::npos;
         ++at, ++sections) {
      // 39 is the length of the text searched for, so the number starts there, and stoul stops at
      // the quote after it. As each number must be greater than the one before, a repeated section
      // fails as well as one out of order.
      const std::size_t number = std::stoul(page.substr(at + 39, 12));
      EXPECT_GT(number, last) << name;
      last = number;
    }
    // Up to 500 sessions each is drawn; past that, the first 200 that did not succeed
    // (more than that here).
    EXPECT_EQ(sections, report.sessions().size() <= 500 ? report.sessions().size() : 200) << name;
    // No section or row may carry a number past the last session.
    EXPECT_EQ(page.find("data-session=\"" + std::to_string(report.sessions().size() + 1) + "\""),
              std::string::npos)
        << name;
  }
}

TEST(HtmlReport, SelfContainedAndEscaped) {
  std::string page;
  appendHtmlReport(page, testing::reportOf(kFailedTwice));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Anything that would make a browser fetch something. That href= may be missing altogether
  // depends on the single session: with several, the index has links within the page.
  for (const char* remote : {"http:", "https:", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
  }
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  // The path also stands in an attribute, so the double quotes have to be escaped as well as the
  // angle brackets and the ampersand.
  EXPECT_NE(page.find("data-file=\"/fw/&lt;b&gt;&amp;&quot;x&quot;.bin\""), std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_NE(page.find("id=\"verdict\" class=\"v-failed\" data-verdict=\"failed\""),
            std::string::npos);
  EXPECT_NE(page.find("<rect class=\"bar\" data-outcome=\"failed\""), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
}

// The second download stops at 5% when the input ends, which makes it incomplete, not failed. In
// the other report the error code belongs to no session, and the page must show it even so.
TEST(HtmlReport, OneSectionPerSessionAndNoDownloadSaysSo) {
  std::string two, none;
  appendHtmlReport(two, testing::reportOf("DLM,Download Mode Version 1\nDLM,[a.bin] OK\n"
                                          "DLM,Download Mode Version 1\nDLM,[a.bin] 5%\n"));
  appendHtmlReport(none, testing::reportOf("ECODE,E1,2\n"));
  std::size_t sections = 0;
  for (std::size_t at = two.find("<section class=\"session\""); at != std::string::npos;
       at = two.find("<section class=\"session\"", at + 1)) {
    ++sections;
  }
  EXPECT_EQ(sections, 2u);
  EXPECT_NE(two.find("data-verdict=\"incomplete\""), std::string::npos);
  EXPECT_NE(none.find("No download found"), std::string::npos);
  EXPECT_NE(none.find("error code E1,2"), std::string::npos);
}

// With times the axis is marked in seconds from the start and not by lines. The attempt's bar
// starts at the upload line, 1.5 s after the banner, while the session's 10.5 s run from the
// banner.
TEST(HtmlReport, TimedSessionHasATimeAxis) {
  const DownloadReport report = testing::timedDownload();
  std::string page;
  appendHtmlReport(page, report);
  EXPECT_NE(page.find(">+4 s</text>"), std::string::npos);
  EXPECT_EQ(page.find(">line 2</text>"), std::string::npos);
  EXPECT_NE(page.find("from line 2 (10:00:01.500) to line 4 (10:00:10.500)"), std::string::npos);
  EXPECT_NE(page.find("10:00:00.000 to 10:00:10.500, 10.5 s"), std::string::npos);
}

std::string pageOf(const DownloadReport& report) {
  std::string page;
  appendHtmlReport(page, report);
  return page;
}

// The first group of each match of `pattern` in `text`.
std::vector<std::string> allOf(const std::string& text, const std::string& pattern) {
  // Boost.Regex, as the tool has it: GCC's sanitizer builds warn inside std::regex.
  const boost::regex expression(pattern);
  std::vector<std::string> found;
  for (auto it = boost::sregex_iterator(text.begin(), text.end(), expression);
       it != boost::sregex_iterator(); ++it) {
    // A pattern without a group gives an empty string for each match, so such patterns can still
    // be used to count matches, as some tests here do.
    found.push_back((*it)[1]);
  }
  return found;
}

// Trouble in the run is where the verdict is: the headline is never that of success, a
// banner gives each problem, and every input is named with its state.
TEST(HtmlReport, TroubleIsShownWithTheVerdict) {
  const auto withProblem = [](const std::string& capture) {
    DownloadReport report;
    report.beginInput("good.log");
    testing::feedLines(report, testing::splitLines(capture));
    report.beginInput("missing.log");
    report.addProblem({1, 0, "cannot open 'missing.log': <No such file>"});
    report.finish();
    return report;
  };
  const std::string troubled = pageOf(withProblem(sampleCapture()));
  // The class, which sets the look, changes to trouble, while data-verdict keeps what the sessions
  // gave. A script that reads the attribute still gets the verdict, with the number of problems
  // beside it.
  EXPECT_NE(troubled.find("id=\"verdict\" class=\"v-trouble\" data-verdict=\"succeeded\" "
                          "data-problems=\"1\""),
            std::string::npos);
  EXPECT_EQ(troubled.find("class=\"v-succeeded\""), std::string::npos);
  EXPECT_NE(troubled.find("<h1>Download succeeded, but not everything was read</h1>"),
            std::string::npos);
  EXPECT_NE(troubled.find("2 inputs: 1 succeeded, 1 with no download session; 1 problem: the "
                          "report may be incomplete"),
            std::string::npos);
  EXPECT_NE(troubled.find("<section id=\"problems\" role=\"alert\"><h2>1 problem: the report "
                          "may be incomplete</h2><ul><li>cannot open &#39;missing.log&#39;: "
                          "&lt;No such file&gt;</li></ul>"),
            std::string::npos);
  EXPECT_NE(troubled.find("data-state=\"succeeded\"><b>good.log</b>: succeeded</li>"),
            std::string::npos);
  EXPECT_NE(
      troubled.find("data-state=\"none\"><b>missing.log</b>: no download session; 1 problem</li>"),
      std::string::npos);
  // A failure stays a failure; without trouble there is no banner.
  const std::string failed = pageOf(withProblem(kFailedTwice));
  // A failed verdict outranks trouble in the class, but the list of problems is shown all the
  // same.
  EXPECT_NE(failed.find("id=\"verdict\" class=\"v-failed\""), std::string::npos);
  EXPECT_NE(failed.find("id=\"problems\""), std::string::npos);
  const std::string clean = pageOf(testing::reportOf(sampleCapture()));
  EXPECT_NE(clean.find("id=\"verdict\" class=\"v-succeeded\""), std::string::npos);
  EXPECT_EQ(clean.find("id=\"problems\""), std::string::npos);
}

// Several sessions: an index links to each (input-N-session-M, numbered within the
// input), the succeeded ones are collapsed, and a filter is offered.
TEST(HtmlReport, IndexAnchorsAndCollapsedSucceededSessions) {
  // Two sessions in the first input and one in the second, so the numbering has to start again:
  // the third session of the report is input-2-session-1.
  const std::string page = pageOf(
      reportOfInputs({{"a.log", sampleCapture() + kFailedTwice}, {"b.log", sampleCapture()}}));
  EXPECT_EQ(
      allOf(page, "<a class=\"chip[^>]* href=\"#([^\"]+)\""),
      (std::vector<std::string>{"input-1-session-1", "input-1-session-2", "input-2-session-1"}));
  EXPECT_EQ(
      allOf(page, "<section class=\"session\"[^>]* id=\"([^\"]+)\""),
      (std::vector<std::string>{"input-1-session-1", "input-1-session-2", "input-2-session-1"}));
  // The same tags are matched twice with the group in different places: first to read the verdicts
  // in order, then to read which details tags are open. Just the failed one is.
  EXPECT_EQ(allOf(page, "data-verdict=\"(\\w+)\"><details( open)?>"),
            (std::vector<std::string>{"succeeded", "failed", "succeeded"}));
  EXPECT_EQ(allOf(page, "data-verdict=\"\\w+\">(<details(?: open)?>)"),
            (std::vector<std::string>{"<details>", "<details open>", "<details>"}));
  EXPECT_NE(page.find("<input type=\"checkbox\" id=\"failed-only\">"), std::string::npos);
  // The only session of a page is shown open, and needs no index.
  const std::string one = pageOf(testing::reportOf(sampleCapture()));
  EXPECT_NE(one.find("data-verdict=\"succeeded\"><details open>"), std::string::npos);
  EXPECT_EQ(one.find("id=\"index\""), std::string::npos);
}

// A session of hundreds of files: the axis's labels in a strip of their own (sticky), the
// rows grouped: by directory where directories repeat, else in blocks of ten.
TEST(HtmlReport, ManyFilesAreGroupedUnderAStickyAxis) {
  // Both captures start from the same banner; the second is copied from the first before the loop
  // adds files.
  std::string byDirectory = "DLM,Download Mode Version 3.14\n", unrelated = byDirectory;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    // Files 0 to 199 go to engine and 200 to 299 to panel, and number 250 fails, so the failure
    // has to be counted in the panel group's label and not in the other.
    byDirectory += "DLM,///Upload '/fw/" + std::string(i < 200 ? "engine" : "panel") + "/f" + n +
                   ".bin'. Do not cut power.///\nDLM,[f" + n + ".bin] " + (i == 250 ? "NG" : "OK") +
                   "\n";
    // Each file has a directory of its own, so grouping by directory would give 300 groups of one.
    // The 300 rows fall into 30 blocks of ten instead, and the second is files 11-20.
    unrelated += "DLM,///Upload '/d" + n + "/f.bin'. Do not cut power.///\nDLM,[f.bin] OK\n";
  }
  const std::string page = pageOf(testing::reportOf(byDirectory));
  EXPECT_NE(page.find("<div class=\"chart\"><svg class=\"ticks\""), std::string::npos);
  EXPECT_NE(page.find("svg.ticks { position: sticky; top: 0;"), std::string::npos);
  EXPECT_EQ(allOf(page, "class=\"group-label\"[^>]*>([^<]+)<"),
            (std::vector<std::string>{"/fw/engine/ (200 files)",
                                      "/fw/panel/ (100 files) \xe2\x80\x94 1 failed"}));
  EXPECT_EQ(allOf(page, "<g class=\"row\"[^>]*>").size(), 300u);
  EXPECT_NE(page.find(">f250.bin</text>"), std::string::npos);  // its name alone in its group
  const auto blocks =
      allOf(pageOf(testing::reportOf(unrelated)), "class=\"group-label\"[^>]*>([^<]+)<");
  ASSERT_EQ(blocks.size(), 30u);
  EXPECT_EQ(blocks[1], "files 11-20");
}

// Past the sessions the page draws, a table row per session: the page grows by a small
// constant per session, draws only the first sessions that did not succeed, and says what
// it left out and where to find it.
TEST(HtmlReport, ALongReportGrowsByATableRowPerSession) {
  // The station's lines, each stamped "23:59:01.250 ", fed with their times.
  const auto station = [](std::size_t sessions) {
    using zib::telvik::quon::testing::ConsoleCorpus;
    std::vector<testing::StampedLine> lines =
        testing::splitLines(ConsoleCorpus(20).stationCapture(sessions));
    for (testing::StampedLine& line : lines) {
      // The time must be taken while the stamp is still in the text; the erase below then removes
      // the stamp and the blank after it, since the classifier expects the line to start with its
      // tag.
      line.time = TimeStamp{line.text.substr(0, ConsoleCorpus::kStationStamp),
                            ConsoleCorpus::stationSeconds(line.text), true};
      line.text.erase(0, ConsoleCorpus::kStationStamp + 1);
    }
    DownloadReport report;
    testing::feedLines(report, lines);
    report.finish();
    return report;
  };
  const DownloadReport small = station(1000), large = station(4000);
  ASSERT_EQ(large.sessions().size(), 4000u);
  const std::string smallPage = pageOf(small), largePage = pageOf(large);
  // Both pages are past the 500 sessions up to which all are drawn, so what they have in common
  // largely cancels out, and the difference over the 3000 further sessions is the cost of one row.
  // The limit is 500 bytes a session.
  const double perSession = static_cast<double>(largePage.size() - smallPage.size()) / 3000;
  EXPECT_LT(perSession, 500) << perSession;
  // The id is optional in the pattern because a drawn session has it on its section, and its row
  // goes without; the id must stand once in the page.
  EXPECT_EQ(allOf(largePage, "<tr (?:id=\"input-1-session-\\d+\" )?data-verdict").size(), 4000u);
  std::size_t notSucceeded = 0;
  std::vector<std::string> firstOnes;
  for (const Session& session : large.sessions()) {
    if (session.verdict == Verdict::Succeeded) continue;
    // Counts all the sessions that did not succeed but keeps the ids of the first 200, the ones
    // expected as sections.
    if (++notSucceeded <= 200)
      firstOnes.push_back("input-1-session-" + std::to_string(session.number));
  }
  // Without more than 200 such sessions nothing would be left out, and the unsigned subtraction
  // below would wrap.
  ASSERT_GT(notSucceeded, 200u);
  EXPECT_EQ(allOf(largePage, "<section class=\"session\"[^>]* id=\"([^\"]+)\""), firstOnes);
  EXPECT_NE(largePage.find("data-drawn=\"200\" data-left-out=\"" +
                           std::to_string(notSucceeded - 200) + "\">4000 sessions"),
            std::string::npos);
  EXPECT_NE(largePage.find("The JSON report (<code>--report json</code>) has every session"),
            std::string::npos);
}

// A kernel stamp reads as its seconds, "s" after them, its delta left out; other forms as
// they were written.
// The forms of a long station capture (more sessions than the page draws) written as the
// sessions end, through each form's outlet and a temporary file, are those of the model
// that keeps every session.
TEST(Report, WrittenAsSessionsEndIsTheReportOfTheWholeModel) {
  using zib::telvik::quon::testing::ConsoleCorpus;
  std::vector<testing::StampedLine> lines =
      testing::splitLines(ConsoleCorpus(21).stationCapture(800));
  for (testing::StampedLine& line : lines) {
    line.time = TimeStamp{line.text.substr(0, ConsoleCorpus::kStationStamp),
                          ConsoleCorpus::stationSeconds(line.text), true};
    line.text.erase(0, ConsoleCorpus::kStationStamp + 1);
  }
  // The same lines build both models: with no outlet the report keeps its sessions, and with one
  // it hands them over as they end. The outlet goes in at construction, before the first session
  // can end.
  const auto build = [&lines](std::shared_ptr<SessionOutlet> outlet) {
    DownloadReport report(std::move(outlet));
    report.beginInput("station.log");
    testing::feedLines(report, lines);
    report.finish();
    return report;
  };
  const DownloadReport whole = build(nullptr);
  ASSERT_EQ(whole.sessions().size(), 800u);
  std::string expected, got;
  appendHtmlReport(expected, whole);
  // The outlet has to be of the form that is then written, as the sessions are already rendered by
  // the time the whole report is asked for.
  appendHtmlReport(got, build(htmlSessionOutlet()));
  EXPECT_TRUE(sameText(got, expected));
  expected.clear(), got.clear();
  appendJsonReport(expected, whole);
  appendJsonReport(got, build(jsonSessionOutlet()));
  EXPECT_TRUE(sameText(got, expected));
  expected.clear(), got.clear();
  appendTextReport(expected, whole, true);
  // The colours are chosen twice, for the sessions written as they end and for the rest of the
  // text, and both choices must agree.
  appendTextReport(got, build(textSessionOutlet(true)), true);
  EXPECT_TRUE(sameText(got, expected));
}

// What is counted and not listed past the limits is said in every form, and the JSON
// stays the document its keys describe.
TEST(Report, WhatIsNotListedIsCountedInEveryForm) {
  // A single session holds all the files and events, because the limits tested here apply within a
  // session.
  std::string capture = "DLM,------------ Download Mode ------------\n";
  const std::size_t files = 3 * kDetailedFiles;
  for (std::size_t i = 0; i < files; ++i) {
    capture += "DLM,///Upload '/fw/f" + std::to_string(i) + ".bin'. Do not cut power.///\n" +
               "DLM,[f" + std::to_string(i) + ".bin] OK\n";
  }
  // Three codes more than are listed, so the number not listed is known exactly, whatever the
  // limit is.
  for (std::size_t i = 0; i < kDetailedEvents + 3; ++i) capture += "ECODE,E9,1\n";
  const DownloadReport report = testing::reportOf(capture);
  std::string json, text, page;
  appendJsonReport(json, report);
  appendTextReport(text, report, false);
  appendHtmlReport(page, report);
  const nlohmann::json document = nlohmann::json::parse(json);
  const nlohmann::json& session = document["sessions"][0];
  // How many files are listed is left open; what matters is that the listed and the merely counted
  // ones add up to all of them.
  EXPECT_EQ(session["files"].size() + session["files_not_listed"]["count"].get<std::size_t>(),
            files);
  EXPECT_EQ(session["files_not_listed"]["outcome"], "ok");
  EXPECT_EQ(session["error_codes"].size(), kDetailedEvents);
  EXPECT_EQ(session["error_codes_not_listed"], 3);
  // Leaving details out by the limits does not make a report incomplete, so the key that marks a
  // cut-short model must be missing.
  EXPECT_FALSE(document.contains("complete"));
  const std::string unlisted = std::to_string(session["files_not_listed"]["count"].get<int>());
  EXPECT_NE(text.find("and " + unlisted + " more files that ended ok"), std::string::npos);
  EXPECT_NE(text.find(" and 3 more, not listed"), std::string::npos);
  EXPECT_NE(page.find(unlisted + " more files ended ok"), std::string::npos);
  EXPECT_NE(page.find("3 more error codes and 0 more events are not listed"), std::string::npos);
}

// A model that ran out of memory says so in every form, the JSON as its last key.
TEST(Report, AnIncompleteModelSaysItIsCutShort) {
  DownloadReport report = testing::reportOf(kFailedTwice);
  report.markIncomplete();
  std::string json, text, page;
  appendJsonReport(json, report);
  appendTextReport(text, report, false);
  appendHtmlReport(page, report);
  const nlohmann::json document = nlohmann::json::parse(json);
  EXPECT_EQ(document["complete"], false);
  // The last 25 bytes: the end of the object before, the key on its own line, the closing brace
  // and the newline. Parsing alone would not show that the key comes last.
  EXPECT_EQ(json.substr(json.size() - 25), "},\n  \"complete\": false\n}\n");
  EXPECT_EQ(document["sessions"].size(), 1u);
  EXPECT_NE(text.find("This report is cut short"), std::string::npos);
  EXPECT_NE(page.find("id=\"cut-short\""), std::string::npos);
  EXPECT_LT(page.find("id=\"cut-short\""), page.find("<footer>"));
}

// A stamp counts as a kernel one if it is digits, a point and digits, alone or followed by a
// delta. With no digits after the point, or with other text behind it, it stays as written, apart
// from control bytes, which are escaped.
TEST(ReportFormat, ShownTime) {
  const std::pair<const char*, const char*> cases[] = {
      {"13.250000", "13.250000 s"},
      {"13.250000 0.250000", "13.250000 s"},
      {"12.345678 <  0.000100>", "12.345678 s"},
      {"10:00:01.250", "10:00:01.250"},
      {"2026-12-22 10:00:01.250", "2026-12-22 10:00:01.250"},
      {"13.25 x", "13.25 x"},
      {"13.", "13."},
      {"1\x1b.5", "1\\x1b.5"},
      {"", ""},
  };
  for (const auto& [stamp, shown] : cases) EXPECT_EQ(shownTime(stamp), shown) << stamp;
}

// The chart and its tooltips: lines kept in a tooltip, tick labels rounded to their step,
// a kernel stamp in seconds, and a download past midnight on the axis from its start.
TEST(HtmlReport, TooltipsTicksAndTimesReadWell) {
  // The session lasts 12.441678 - 12.345678 = 0.096 s, shown as 0.1 s. On the axis the ticks are
  // 0.02 s apart and the last is +0.08 s, as 0.10 would lie past the end.
  DownloadReport kernel;
  testing::feedLines(
      kernel, {{"DLM,Download Mode Version 3.14", TimeStamp{"12.345678 0.000100", 12.345678}},
               {"DLM,[a.bin] 50%", TimeStamp{"12.400000 0.054322", 12.4}},
               {"ECODE,E1,2", TimeStamp{"12.420000 0.020000", 12.42}},
               {"DLM,[a.bin] OK", TimeStamp{"12.441678 0.021678", 12.441678}}});
  kernel.finish();
  const std::string page = pageOf(kernel);
  // A line break in a tooltip has to be written as a character reference; treated like the
  // capture's control bytes it would read as \x0a.
  EXPECT_EQ(page.find("\\x0a"), std::string::npos);
  EXPECT_NE(page.find("data-tip=\"a.bin, attempt 1 of 1: ok&#10;from line 2 (12.400000 s) to "
                      "line 4 (12.441678 s)&#10;line 4: OK\""),
            std::string::npos);
  EXPECT_EQ(page.find("0.000100"), std::string::npos);
  EXPECT_NE(page.find("12.345678 s to 12.441678 s, 0.1 s"), std::string::npos);
  EXPECT_EQ(allOf(page, "text-anchor=\"middle\">([^<]+)</text>"),
            (std::vector<std::string>{"0 s", "+0.02 s", "+0.04 s", "+0.06 s", "+0.08 s"}));

  // The clock falls from 86395 to 15 at midnight. With the flag set in these stamps the later
  // times count as the next day: 15 + 86400 - 86391 puts the end of the write 24 s after the
  // banner, and the reboot at 29 s.
  DownloadReport midnight;
  testing::feedLines(
      midnight,
      {{"DLM,Download Mode Version 3.14", TimeStamp{"23:59:51", 86391.0, true}},
       {"DLM,///Upload '/fw/a.bin'. Do not cut power.///", TimeStamp{"23:59:55", 86395.0, true}},
       {"DLM,[a.bin] OK", TimeStamp{"00:00:15", 15.0, true}},
       {"EXT,+++ REBOOT +++", TimeStamp{"00:00:20", 20.0, true}}});
  midnight.finish();
  const std::string past = pageOf(midnight);
  // Ticks every 5 s up to +25 s, since 30 s would be past the 29 s of the session.
  EXPECT_EQ(allOf(past, "text-anchor=\"middle\">([^<]+)</text>"),
            (std::vector<std::string>{"0 s", "+5 s", "+10 s", "+15 s", "+20 s", "+25 s"}));
  const auto bar =
      allOf(past, "<rect class=\"bar\"[^>]* (x=\"[^\"]+\" y=\"[^\"]+\" width=\"[^\"]+\")");
  ASSERT_EQ(bar.size(), 1u);
  // From 4 s to 24 s of a 29 s axis 700 wide from 230.
  EXPECT_TRUE(bar[0].rfind("x=\"326.6\"", 0) == 0) << bar[0];
  // The write lasts from 4 s to 24 s, so its width is 700 * 20 / 29 = 482.8.
  EXPECT_NE(bar[0].find("width=\"482.8\""), std::string::npos) << bar[0];
  EXPECT_EQ(allOf(past, "<g class=\"marker\"[^>]*><title>[^<]*</title><line x1=\"([^\"]+)\""),
            std::vector<std::string>{"933.0"});
}

// The live view, fed line by line: the frame after each line.
class LiveView : public ::testing::Test {
 protected:
  // Feeds one line under the next number and renders at once, without finishing the report, as a
  // live view does. The counter is raised before it is used, so the first line is number 1.
  std::vector<std::string> after(const std::string& line) {
    testing::feedLines(report, {{line, std::nullopt}}, ++lines);
    return liveFrame(report, style);
  }
  static std::string row(const std::vector<std::string>& frame, const std::string& start) {
    for (const std::string& r : frame) {
      // File rows are indented by two blanks, which keeps the "Now:" row, where the same path can
      // occur, from being taken for one. The text may stand anywhere in the row, and an empty
      // string says that no row has it.
      if (r.rfind("  ", 0) == 0 && r.find(start) != std::string::npos) return r;
    }
    return "";
  }

  DownloadReport report;
  // 72 columns by 24 rows, with colours and Unicode off so that the frames can be compared as
  // plain ASCII. Tests that need another terminal change it before they render.
  LiveStyle style{72, 24, false, false};
  std::uint64_t lines = 0;
};

TEST_F(LiveView, BarsAdvanceAndTheVerdictAppears) {
  EXPECT_EQ(after("ECODE,E1203,7")[0], "Waiting for a download-mode banner (1 records so far)");
  auto frame = after("DLM,Download Mode Version 3.14");
  EXPECT_EQ(frame[0], "Session 1: in progress, lines 1-2 (2 lines)");
  EXPECT_EQ(frame[1], "Now: download mode");
  EXPECT_EQ(frame[2], "Error codes: E1203,7 (line 1)");
  after("DLM,///Upload '/fw/engine/main.bin'. Do not cut power.///");
  frame = after("DLM,[main.bin] 35%");
  EXPECT_EQ(frame[1], "Now: writing /fw/engine/main.bin (35%)");
  // The bar has 21 cells and fills them rounding down: 35% of 21 is 7.35, so 7 cells, and 70% is
  // 14.7, so 14.
  EXPECT_EQ(row(frame, "main.bin"), "  /fw/engine/main.bin [#######--------------]  35%");
  frame = after("DLM,[main.bin] 70%");
  EXPECT_EQ(row(frame, "main.bin"), "  /fw/engine/main.bin [##############-------]  70%");
  after("DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
  frame = after("DLM,[/fw/ui.bin /Upload] NG!");
  EXPECT_EQ(frame[0], "Session 1: failed so far, lines 1-7 (7 lines)");
  EXPECT_EQ(row(frame, "ui.bin"), "  /fw/ui.bin          [---------------------] failed");
  // The second attempt at the same path stays in the same row, which then says try 2, and its
  // success makes up for the failure, so the final verdict is succeeded.
  after("DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
  after("DLM,[ui.bin] OK");
  // The line goes to main.bin although ui.bin was announced after it: the name in the brackets
  // decides which row advances.
  frame = after("DLM,[main.bin] Upgrading complete");
  EXPECT_EQ(row(frame, "main.bin"),
            "  /fw/engine/main.bin [#####################]   ok  Upgrading complete");
  EXPECT_EQ(row(frame, "ui.bin"), "  /fw/ui.bin          [#####################] ok (try 2)  OK");
  report.finish();
  EXPECT_EQ(liveFrame(report, style)[0], "Session 1: succeeded, lines 1-10 (10 lines)");
}

TEST_F(LiveView, RowsFitTheWidthWithColoursAndUnicode) {
  style = {30, 24, true, true};
  after("DLM,Download Mode Version 3.14");
  after("DLM,///Upload '/a/very/long/path/to/the/firmware/image.bin'. Do not cut power.///");
  const auto frame = after("DLM,[image.bin] 50% and a long text that goes on and on");
  for (const std::string& r : frame) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (r[i] == '\x1b') {
        // Colour sequences take no room on the screen, so the count jumps to the m that ends them.
        i = r.find('m', i);
        continue;
      }
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the three
      // bytes of a block character count as one column.
      if ((static_cast<unsigned char>(r[i]) & 0xc0) != 0x80) ++columns;
    }
    EXPECT_LE(columns, 30u) << r;
  }
  // Looks for the end of the name because the long path is cut at its front to fit 30 columns. The
  // full block shows that the bar is drawn in Unicode.
  EXPECT_NE(row(frame, "age.bin").find("\u2588"), std::string::npos);
}

TEST_F(LiveView, MoreFilesThanRowsShowsTheLatest) {
  style.height = 10;
  after("ECODE,E1,2");
  after("DLM,Download Mode Version 3.14");
  for (int i = 1; i <= 12; ++i) after("DLM,[f" + std::to_string(i) + ".bin] OK");
  const auto frame = after("DLM,[f13.bin] 10%");
  // One row less than the height, which leaves room for the cursor below the frame. Two rows of
  // heading, the summary, five files and the error codes make 9, so of the 13 files f9 to f13 are
  // shown and 8 are summed up.
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[2], "  ... 8 files before these: 8 ok, 0 failed, 0 incomplete");
  EXPECT_NE(frame[7].find("f13.bin"), std::string::npos) << frame[7];
  EXPECT_EQ(frame[8], "Error codes: E1,2 (line 1)");
}

TEST_F(LiveView, EarlierSessionsGetOneLine) {
  const std::string banner = "DLM,Download Mode Version 3.14";
  after(banner);
  after("DLM,[a.bin] 10%");
  EXPECT_EQ(after(banner).back(), "Earlier: session 1 incomplete");
  // Fifty-one before the current one: too many to name each, so the counts, and the latest
  // first as far as the row goes.
  after("DLM,[a.bin] OK");
  // Of sessions 3 to 51 the five multiples of ten fail and 44 succeed. With session 1 incomplete
  // and session 2 ok that makes 5 failed, 1 incomplete and 45 succeeded.
  for (int session = 3; session <= 51; ++session) {
    after(banner);
    if (session % 10 == 0) {
      after("DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
      after("DLM,[/fw/ui.bin /Upload] NG!");
    } else {
      after("DLM,[a.bin] OK");
    }
  }
  auto frame = after(banner);
  ASSERT_GE(frame.size(), 2u);
  EXPECT_EQ(frame[frame.size() - 2], "Earlier: 51 sessions: 5 failed, 1 incomplete, 45 succeeded");
  EXPECT_EQ(frame.back(),
            "  latest: session 51 succeeded, session 50 failed, session 49 succeeded");
  // The first session takes 30 columns and the second would bring the row to 49, so at 40 it is
  // left out whole instead of being cut. At 72 the three shown above take 71.
  style.width = 40;
  frame = liveFrame(report, style);
  EXPECT_EQ(frame.back(), "  latest: session 51 succeeded");
}

// Columns as a terminal counts them: these ideographs take two each.
int wideIdeographs(char32_t c) { return c >= 0x4e00 && c <= 0x9fff ? 2 : 1; }

std::size_t displayColumns(const std::string& row) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\x1b') {
      i = row.find('m', i);
      continue;
    }
    const auto byte = static_cast<unsigned char>(row[i]);
    if ((byte & 0xc0) == 0x80) continue;
    // The lead byte e4 also starts characters from U+4000 to U+4DFF, which wideIdeographs counts
    // as one column; the names in the test have none of those.
    columns +=
        byte == 0xe4 || byte == 0xe5 || byte == 0xe6 || byte == 0xe7 || byte == 0xe8 || byte == 0xe9
            ? 2  // the lead bytes of U+4E00 to U+9FFF
            : 1;
  }
  return columns;
}

TEST_F(LiveView, WideCharactersTakeTheirColumns) {
  // The last member is the function that gives the width of a character. Passing one in keeps the
  // result the same whatever the locale of the machine that runs the test.
  style = {40, 24, true, true, wideIdeographs};
  after("DLM,Download Mode Version 3.14");
  after("DLM,///Upload '/fw/\u5b57\u4f53/\u4e2d\u6587.bin'. Do not cut power.///");  // 字体/中文
  after("DLM,[\u4e2d\u6587.bin] OK");
  after("DLM,///Upload '/fw/a.bin'. Do not cut power.///");
  after("DLM,[a.bin] 50%");
  after(
      "DLM,///Upload '/fw/\u4e2d\u6587\u5b57\u4f53\u6587\u4ef6\u540d\u79f0\u5f88\u957f\u7684"
      "\u56fa\u4ef6.bin'. Do not cut power.///");
  const auto frame = after(
      "DLM,[\u4e2d\u6587\u5b57\u4f53\u6587\u4ef6\u540d\u79f0\u5f88\u957f"
      "\u7684\u56fa\u4ef6.bin] 20%");
  for (const std::string& r : frame) EXPECT_LE(displayColumns(r), 40u) << r;
  // The names are padded and cut to one width, so the bars line up.
  const std::string wide = row(frame, "\u4e2d\u6587.bin"), narrow = row(frame, "a.bin");
  // row() gives an empty string if it finds nothing, and two empty strings would pass the
  // comparison of widths below.
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(narrow.empty());
  // Compares columns up to the bar, not bytes: an ideograph takes three bytes but two columns.
  EXPECT_EQ(displayColumns(wide.substr(0, wide.find('['))),
            displayColumns(narrow.substr(0, narrow.find('['))));
}

// Before the first banner: what the input gave, and a hint at the speed when most of it
// is not text.
TEST_F(LiveView, WaitingShowsWhatWasReadAndHintsAtTheSpeed) {
  using std::chrono::seconds;
  // Taken once and passed to the frame, so that the ages shown are exactly 3 s and 1 s, however
  // slowly the test runs.
  const auto now = InputProgress::Clock::now();
  EXPECT_EQ(liveFrame(report, style),
            (std::vector<std::string>{"Waiting for a download-mode banner (0 records so far)",
                                      "Read: nothing yet"}));
  InputProgress read;
  // 15 and 17 bytes with their newlines make the 32. The bytes go to the progress alone and not to
  // the report, which is why the first row still says 0 records.
  read.add("U-Boot 2020.04\nDLM,DEEPSLEEP IN\n", now - seconds(3));
  EXPECT_EQ(liveFrame(report, style, read, now),
            (std::vector<std::string>{"Waiting for a download-mode banner (0 records so far)",
                                      "Read: 2 lines, 32 bytes, the last 3 s ago; 0% not text"}));
  // 95 + 3 more bytes make 130. The 95 alone are 73% of that, and the one newline brings the lines
  // to 3; the byte after it does not count as a line yet.
  read.add(std::string(95, '\xfe') + "\r\n\x01", now - seconds(1));  // a port at the wrong speed
  EXPECT_EQ(
      liveFrame(report, style, read, now),
      (std::vector<std::string>{"Waiting for a download-mode banner (0 records so far)",
                                "Read: 3 lines, 130 bytes, the last 1 s ago; 73% not text",
                                "Most of the bytes are not text: is the speed (--baud) right?"}));
  // A few bytes of noise at the start say nothing yet.
  InputProgress noise;
  // Two of three bytes are not text, a larger share than is needed for the hint, yet the frame
  // stays at two rows: the share counts once enough has been read.
  noise.add("\xfe\xfe\n", now);
  EXPECT_EQ(liveFrame(report, style, noise, now).size(), 2u);
}

TEST(LiveRedraw, ReplacesThePreviousFrameInPlace) {
  // The first argument is the number of rows the last frame took, and 0 means there is nothing to
  // move up over. Each row is cleared to its end after its text, so a shorter row leaves nothing
  // of the old one.
  EXPECT_EQ(redrawFrame(0, {"a", "b"}), "\ra\x1b[K\n\rb\x1b[K\n\r\x1b[J");
  // Moves up two rows but writes one; the final clear from the cursor down removes the row left
  // over from the longer frame.
  EXPECT_EQ(redrawFrame(2, {"c"}), "\x1b[2A\rc\x1b[K\n\r\x1b[J");
  // Taking the frame off clears whole rows, also with the cursor left inside one (a ^C
  // that the terminal echoed).
  EXPECT_EQ(redrawFrame(3, {}), "\x1b[3A\r\x1b[J");
}

}  // namespace
}  // namespace bootrom_classify
