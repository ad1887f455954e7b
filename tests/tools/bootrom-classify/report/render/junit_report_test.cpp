// The report's JUnit form: what each file and session becomes, its bounded system-out,
// its escaping, and the same document whether the sessions were spilled as they ended.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console_corpus.h"
#include "junit_report.h"
#include "report_test_support.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kBanner = "DLM,Download Mode Version 3.14\n";

std::string upload(const std::string& path) {
  return "DLM,///Upload '" + path + "'. Do not cut power.///\n";
}

// Lines that read "line N", as if the capture had them; none past `last`.
junit::SessionLines numberedLines(std::uint64_t last = UINT64_MAX) {
  return [last](std::size_t, std::uint64_t from, std::uint64_t to, const junit::LineSink& line) {
    for (std::uint64_t n = from; n <= to && n <= last; ++n) line(n, "line " + std::to_string(n));
    return true;
  };
}

std::string junitOf(const DownloadReport& report,
                    const junit::SessionLines& lines = numberedLines()) {
  std::string out;
  appendJunitReport(out, report, lines);
  return out;
}

TEST(JunitReport, EachFileIsATestCaseWithItsResult) {
  struct Case {
    const char* what;
    std::string capture;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"ok and failed after a retry",
       kBanner + upload("/fw/a.bin") + "DLM,[a.bin] OK\n" + upload("/fw/b.bin") +
           "DLM,[b.bin] 35%\nDLM,[/fw/b.bin /Upload] NG!\n" + upload("/fw/b.bin") +
           "DLM,[/fw/b.bin /Upload] NG!\n",
       {"tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\">",
        "<testcase name=\"/fw/a.bin\" classname=\"capture.log, session 1\"/>",
        "<failure type=\"failed\" message=\"failed (line 8)\">failed (line 8); before it, "
        "attempt 1 failed at line 6</failure>",
        "<property name=\"verdict\" value=\"failed\"/>"}},
      {"cut off by the next session",
       kBanner + upload("/fw/c.bin") + "DLM,[c.bin] 50%\n" + kBanner,
       {"<testsuite name=\"capture.log, session 1\" tests=\"1\" failures=\"0\" errors=\"1\"",
        "<error type=\"incomplete\" message=\"cut off before it was written whole: 50% (line 3)\">",
        // The next session wrote nothing: a suite of no tests would pass.
        "<testsuite name=\"capture.log, session 2\" tests=\"1\" failures=\"0\" errors=\"1\"",
        "<testcase name=\"(no file written)\""}},
      {"no session at all",
       "nothing of a boot ROM\n",
       {"<testsuite name=\"capture.log\" tests=\"1\" failures=\"0\" errors=\"1\"",
        "message=\"no download session in the input\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xml = junitOf(testing::reportOf(c.capture));
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites", 0), 0u);
    EXPECT_EQ(xml.substr(xml.size() - 14), "</testsuites>\n");
    for (const std::string& part : c.expected) EXPECT_THAT(xml, HasSubstr(part));
  }
}

TEST(JunitReport, TimesWhereTheCaptureHasThem) {
  const std::string xml = junitOf(testing::timedDownload());
  EXPECT_THAT(xml, HasSubstr("errors=\"0\" skipped=\"0\" time=\"10.500\">"));
  EXPECT_THAT(xml, HasSubstr("classname=\"session 1\" time=\"9.000\"/>"));
  EXPECT_THAT(junitOf(testing::reportOf(kBanner + upload("/fw/a.bin"))), Not(HasSubstr("time=")));
}

// The first and last lines of a long session, each line cut at its limit, with what was
// left out said; a session whose lines cannot be read says where they are.
TEST(JunitReport, SystemOutIsBoundedAndSaysWhatItLeavesOut) {
  std::string capture = kBanner + upload("/fw/a.bin");
  const std::uint64_t lines = 3000;
  for (std::uint64_t n = 3; n < lines; ++n) capture += "chatter\n";
  capture += "DLM,[a.bin] OK\n";
  const DownloadReport report = testing::reportOf(capture);
  // Cut at the limit, before a character that would not fit whole.
  const std::string longLine = std::string(junit::kLineBytes - 1, 'x') + "\xc3\xa9" + "yyyyyyy";
  const std::string xml = junitOf(
      report, [&](std::size_t, std::uint64_t from, std::uint64_t to, const junit::LineSink& line) {
        for (std::uint64_t n = from; n <= to; ++n) {
          line(n, n == 2 ? longLine : "line " + std::to_string(n));
        }
        return true;
      });
  EXPECT_THAT(
      xml, HasSubstr("<system-out>lines 1-3000 of capture.log:\nline 1\n" +
                     longLine.substr(0, junit::kLineBytes - 1) + " [9 bytes not shown]\nline 3\n"));
  const std::uint64_t lastHead = junit::kHeadLines;
  const std::uint64_t firstTail = lines - junit::kTailLines + 1;
  EXPECT_THAT(xml, HasSubstr("\nline " + std::to_string(lastHead) + "\n[" +
                             std::to_string(firstTail - lastHead - 1) + " lines not shown]\nline " +
                             std::to_string(firstTail) + "\n"));
  EXPECT_THAT(xml, Not(HasSubstr("\nline " + std::to_string(lastHead + 1) + "\n")));
  EXPECT_THAT(xml, HasSubstr("\nline 3000\n</system-out>"));

  const std::string unread = junitOf(report, {});
  EXPECT_THAT(unread, HasSubstr("<system-out>The console lines of this session are not kept: "
                                "they are lines 1-3000 of capture.log"));
}

// Markup is escaped, and what XML 1.0 cannot carry (C0 controls, bytes that are not UTF-8)
// is written as a visible \xHH: the document holds no control byte but the line feed.
TEST(JunitReport, EscapesMarkupAndShowsControls) {
  DownloadReport report;
  report.beginInput("in\x01<put>.log");
  testing::feedLines(report, testing::splitLines(kBanner + upload("/fw/<&\"'>\x02\xff.bin") +
                                                 "DLM,[/fw/<&\"'>\x02\xff.bin /Upload] NG!\n"));
  report.finish();
  report.addProblem({0, 3, "broken \x1b text"});
  const std::string xml =
      junitOf(report, [](std::size_t, std::uint64_t, std::uint64_t, const junit::LineSink& line) {
        static const char kLine[] = "nul \0 bel \x07 ff \xfe end";
        line(1, std::string(kLine, sizeof kLine - 1));
        return true;
      });
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"/fw/&lt;&amp;&quot;&#39;&gt;\\x02\\xff.bin\""));
  EXPECT_THAT(xml, HasSubstr("name=\"in\\x01&lt;put&gt;.log, session 1\""));
  EXPECT_THAT(xml, HasSubstr("\nnul \\x00 bel \\x07 ff \\xfe end\n"));
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"in\\x01&lt;put&gt;.log:3\" classname=\"problems "
                             "of the run\">\n      <error type=\"trouble\" message=\"broken "
                             "\\x1b text\">"));
  for (const char c : xml) {
    ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
  }
}

TEST(JunitReport, ACutShortModelSaysSo) {
  DownloadReport report = testing::reportOf(kBanner + upload("/fw/a.bin"));
  report.markIncomplete();
  EXPECT_THAT(junitOf(report),
              HasSubstr("<testcase name=\"(report cut short)\" classname=\"problems of the run\">"
                        "\n      <error type=\"trouble\" message=\"memory ran out: the report "
                        "holds what was made before\">"));
}

// Many sessions written as they end, through the outlet and the spill, make the document
// of the model that keeps them all; files past the detail limits are one test case.
TEST(JunitReport, WrittenAsSessionsEndIsTheReportOfTheWholeModel) {
  using zib::telvik::quon::testing::ConsoleCorpus;
  std::vector<testing::StampedLine> lines =
      testing::splitLines(ConsoleCorpus(7).stationCapture(300));
  for (testing::StampedLine& line : lines) {
    line.time = TimeStamp{line.text.substr(0, ConsoleCorpus::kStationStamp),
                          ConsoleCorpus::stationSeconds(line.text), TimeScale::TimeOfDay};
    line.text.erase(0, ConsoleCorpus::kStationStamp + 1);
  }
  const std::string name = "station.log";
  const auto build = [&](std::shared_ptr<SessionOutlet> outlet) {
    DownloadReport report(std::move(outlet));
    report.beginInput(name);
    testing::feedLines(report, lines);
    report.finish();
    return report;
  };
  const std::string whole = junitOf(build(nullptr));
  const std::string spilled = junitOf(build(junitSessionOutlet(
      [&name](std::size_t) -> const std::string& { return name; }, numberedLines())));
  EXPECT_EQ(spilled, whole);
  EXPECT_THAT(whole, HasSubstr("<testsuite name=\"station.log, session 300\""));

  std::string many = kBanner;
  for (std::size_t i = 0; i < 3 * kDetailedFiles; ++i) {
    many +=
        upload("/fw/f" + std::to_string(i) + ".bin") + "DLM,[f" + std::to_string(i) + ".bin] OK\n";
  }
  const DownloadReport report = testing::reportOf(many);
  const Session& session = report.sessions()[0];
  ASSERT_GT(session.unlistedFiles, 0u);
  const std::string xml = junitOf(report);
  EXPECT_THAT(xml, HasSubstr("tests=\"" + std::to_string(session.files.size() + 1) +
                             "\" failures=\"0\" errors=\"0\""));
  EXPECT_THAT(xml, HasSubstr("<testcase name=\"(" + std::to_string(session.unlistedFiles) +
                             " more files, each ok)\""));
}

}  // namespace
}  // namespace bootrom_classify
