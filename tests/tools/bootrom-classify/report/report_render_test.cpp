// The report's text, JSON and HTML forms and the live view's frames.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "report/html_report.h"
#include "report/json_report.h"
#include "report/live_view.h"
#include "report/text_report.h"
#include "report_test_support.h"

namespace bootrom_classify {
namespace {

// Reads the whole capture afresh on each call. If the file can't be opened the result is an empty
// string, so the problem shows up as failed expectations in the tests, not as an error here.
std::string sampleCapture() {
  std::ifstream in(KELS_SAMPLE_CAPTURE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The path holds `<`, `>`, `&` and double quotes so that HTML escaping has something to act on,
// and the last line carries a real escape byte starting a clear-screen sequence, which must not
// reach a terminal or a page as it is.
const char* const kFailedTwice =
    "DLM,Download Mode Version 3.14\n"
    "DLM,///Upload '/fw/<b>&\"x\".bin'. Do not cut power.///\n"
    "DLM,[/fw/<b>&\"x\".bin /Upload] NG!\n"
    "DLM,[BOOTROM] \x1b[2J 20%\n";

TEST(TextReport, SampleCapture) {
  std::string out;
  appendTextReport(out, testing::reportOf(sampleCapture()), false);
  // Compared whole, so column widths count too: the FILE column is as wide as its longest path (23
  // characters) plus a gap of two. Both ends of a line range are included, hence 2-24 is 23 lines.
  EXPECT_EQ(out,
            "Download report: 1 session: succeeded\n"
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
  // The escape byte is still shown, spelled out as the four characters `\x1b`, so the reader can
  // see what the device sent.
  EXPECT_NE(plain.find("\\x1b[2J 20%"), std::string::npos) << plain;
  EXPECT_NE(coloured.find("\x1b[1;31mFAILED\x1b[0m"), std::string::npos) << coloured;
  // Coloured output has escape bytes of its own, so this looks for the capture's sequence instead
  // of for any escape byte.
  EXPECT_EQ(coloured.find("\x1b[2J"), std::string::npos);
}

TEST(TextReport, TimesAndDurationWhenTheCaptureHasThem) {
  DownloadReport report;
  // The clock text is printed as given, while the duration comes from the seconds: 65.0 - 0.0
  // gives "1 min 05 s".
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
  // One copy is fewer than any of the thread counts; 600 divides by 2, 3 and 8; 1031 leaves
  // remainders of 1, 2 and 7.
  for (const int copies : {1, 600, 1031}) {
    std::string capture;
    // Mixing two different captures gives neighbouring sessions different lengths and verdicts, so
    // pieces joined in the wrong order would change the text.
    for (int i = 0; i < copies; ++i) capture += i % 3 == 0 ? kFailedTwice : sampleCapture();
    const DownloadReport report = testing::reportOf(capture);
    std::string oneThread;
    appendTextReport(oneThread, report, false);
    for (const unsigned threads : {2u, 3u, 8u}) {
      // Starting with text in the string checks that the threaded path appends after what is there
      // and doesn't overwrite it.
      std::string several = "kept: ";
      appendTextReport(several, report, false, threads);
      EXPECT_EQ(several, "kept: " + oneThread) << copies << " copies, " << threads << " threads";
    }
  }
}

TEST(JsonReport, SampleCaptureKeys) {
  std::string out;
  appendJsonReport(out, testing::reportOf(sampleCapture()));
  const auto json = nlohmann::json::parse(out);
  EXPECT_EQ(json["verdict"], "succeeded");
  EXPECT_EQ(json["exit_status"], 0);
  EXPECT_EQ(json["records"], 22);
  // ASSERT, not EXPECT, because the indexing below needs the element to exist; the parsed value is
  // const, so operator[] can't create what is absent.
  ASSERT_EQ(json["sessions"].size(), 1u);
  const auto& session = json["sessions"][0];
  EXPECT_EQ(session["input"], "capture.log");
  EXPECT_EQ(session["ended_by"], "end_of_input");
  EXPECT_EQ(session["start"]["line"], 2);
  EXPECT_EQ(session["banner"]["line"], 3);
  EXPECT_TRUE(session["duration_seconds"].is_null());
  ASSERT_EQ(session["files"].size(), 4u);
  const auto& ui = session["files"][2];
  EXPECT_EQ(ui["path"], "/fw/engine/panel/ui.bin");
  // Counts the attempts after the first, so two attempts give 1.
  EXPECT_EQ(ui["retried"], 1);
  EXPECT_EQ(ui["attempts"][0]["outcome"], "failed");
  EXPECT_EQ(ui["attempts"][0]["flagged_line"], 16);
  EXPECT_EQ(ui["attempts"][1]["outcome"], "ok");
  EXPECT_EQ(session["files"][0]["percent"], 50);
  EXPECT_EQ(session["files"][3]["kind"], "unannounced");
  // The code is a string without the leading E that the text report prints in "E1203,7".
  EXPECT_EQ(session["error_codes"][0],
            nlohmann::json::parse(R"({"line":2,"code":"1203","detail":"7"})"));
  EXPECT_EQ(session["events"][4], nlohmann::json::parse(R"({"kind":"deep_sleep_out","line":24})"));
}

TEST(JsonReport, InvalidUtf8StaysValidJson) {
  std::string out;
  // The bytes 0xff and 0xfe never occur in UTF-8. Each is replaced by its own U+FFFD (ef bf bd),
  // hence two in the expected text; left alone, they would make the parse throw.
  appendJsonReport(out, testing::reportOf("DLM,[a.bin] \xff\xfe OK\n"));
  const auto json = nlohmann::json::parse(out);
  EXPECT_EQ(json["sessions"][0]["files"][0]["last_text"], "\xef\xbf\xbd\xef\xbf\xbd OK");
  EXPECT_EQ(json["exit_status"], 0);
}

TEST(HtmlReport, SelfContainedAndEscaped) {
  std::string page;
  appendHtmlReport(page, testing::reportOf(kFailedTwice));
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  for (const char* remote : {"http:", "https:", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
  }
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  // The path sits inside a double-quoted attribute, so its quotes must be escaped as well; a raw
  // one would end the attribute early.
  EXPECT_NE(page.find("data-file=\"/fw/&lt;b&gt;&amp;&quot;x&quot;.bin\""), std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_NE(page.find("id=\"verdict\" class=\"v-failed\" data-verdict=\"failed\""),
            std::string::npos);
  EXPECT_NE(page.find("<rect class=\"bar\" data-outcome=\"failed\""), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
}

TEST(HtmlReport, OneSectionPerSessionAndNoDownloadSaysSo) {
  std::string two, none;
  // The second banner alone opens a new session. Its file stops at 5%, which makes that session
  // incomplete while the first one isn't.
  appendHtmlReport(two, testing::reportOf("DLM,Download Mode Version 1\nDLM,[a.bin] OK\n"
                                          "DLM,Download Mode Version 1\nDLM,[a.bin] 5%\n"));
  // An error code with no banner makes no session, but the page must still list it.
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

TEST(HtmlReport, TimedSessionHasATimeAxis) {
  const DownloadReport report = testing::timedDownload();
  std::string page;
  appendHtmlReport(page, report);
  EXPECT_NE(page.find(">+4 s</text>"), std::string::npos);
  // With times present the axis is labelled in seconds from the start, and line-number labels must
  // not appear.
  EXPECT_EQ(page.find(">line 2</text>"), std::string::npos);
  EXPECT_NE(page.find("from line 2 (10:00:01.500) to line 4 (10:00:10.500)"), std::string::npos);
  EXPECT_NE(page.find("10:00:00.000 to 10:00:10.500, 10.5 s"), std::string::npos);
}

// The live view, fed line by line: the frame after each line.
class LiveView : public ::testing::Test {
 protected:
  // The report and the line counter persist between calls, so each frame reflects every line fed
  // so far in the test. The counter is raised before use, making the first line number 1.
  std::vector<std::string> after(const std::string& line) {
    testing::feedLines(report, {{line, std::nullopt}}, ++lines);
    return liveFrame(report, style);
  }
  // Finds the first indented row containing the text anywhere, not just at its start. The
  // two-space indent keeps out the "Now:" line, which can name the same file. Returns an empty
  // string when nothing matches.
  static std::string row(const std::vector<std::string>& frame, const std::string& start) {
    for (const std::string& r : frame) {
      if (r.rfind("  ", 0) == 0 && r.find(start) != std::string::npos) return r;
    }
    return "";
  }

  DownloadReport report;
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
  // The short name in the progress line is matched to the announced full path. The bar has 21
  // cells and rounds down: 35% is 7.35, so 7 are filled; 70% is 14.7, so 14.
  EXPECT_EQ(row(frame, "main.bin"), "  /fw/engine/main.bin [#######--------------]  35%");
  frame = after("DLM,[main.bin] 70%");
  EXPECT_EQ(row(frame, "main.bin"), "  /fw/engine/main.bin [##############-------]  70%");
  after("DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
  frame = after("DLM,[/fw/ui.bin /Upload] NG!");
  // The verdict is provisional while lines still arrive: the retry below turns this failure into a
  // success.
  EXPECT_EQ(frame[0], "Session 1: failed so far, lines 1-7 (7 lines)");
  EXPECT_EQ(row(frame, "ui.bin"), "  /fw/ui.bin          [---------------------] failed");
  after("DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
  after("DLM,[ui.bin] OK");
  // Finishes the first file after the second, so progress must be matched by name and not given to
  // the latest upload.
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
      // Colour sequences take no columns. This jumps to the closing 'm', and the loop's increment
      // then steps past it.
      if (r[i] == '\x1b') {
        i = r.find('m', i);
        continue;
      }
      // Skips UTF-8 continuation bytes (10xxxxxx), so a block character of three bytes counts as
      // one column.
      if ((static_cast<unsigned char>(r[i]) & 0xc0) != 0x80) ++columns;
    }
    EXPECT_LE(columns, 30u) << r;
  }
  // Searches for the tail of the name because the full path can't fit in 30 columns.
  EXPECT_NE(row(frame, "age.bin").find("\u2588"), std::string::npos);
}

TEST_F(LiveView, MoreFilesThanRowsShowsTheLatest) {
  style.height = 10;
  after("ECODE,E1,2");
  after("DLM,Download Mode Version 3.14");
  for (int i = 1; i <= 12; ++i) after("DLM,[f" + std::to_string(i) + ".bin] OK");
  const auto frame = after("DLM,[f13.bin] 10%");
  // Nine rows for a height of 10: two heading lines, the summary, five files (f9 to f13) and the
  // error codes. As redrawFrame ends each row with a newline, the cursor rests on the tenth.
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[2], "  ... 8 files before these: 8 ok, 0 failed, 0 incomplete");
  EXPECT_NE(frame[7].find("f13.bin"), std::string::npos) << frame[7];
  EXPECT_EQ(frame[8], "Error codes: E1,2 (line 1)");
}

TEST_F(LiveView, EarlierSessionsGetOneLine) {
  after("DLM,Download Mode Version 3.14");
  after("DLM,[a.bin] 10%");
  const auto frame = after("DLM,Download Mode Version 3.14");
  // The second banner closes session 1 with its file at 10%, so it is reduced to one line, placed
  // last.
  EXPECT_EQ(frame.back(), "Earlier: session 1 incomplete");
}

TEST(LiveRedraw, ReplacesThePreviousFrameInPlace) {
  // With no previous frame there is no cursor-up. Each row returns to column 0 and erases the rest
  // of its line, so a shorter row leaves no old characters behind.
  EXPECT_EQ(redrawFrame(0, {"a", "b"}), "\ra\x1b[K\n\rb\x1b[K\n\x1b[J");
  // Going from two rows to one, the cursor moves up two, and the final erase-below removes the old
  // second row.
  EXPECT_EQ(redrawFrame(2, {"c"}), "\x1b[2A\rc\x1b[K\n\x1b[J");
}

}  // namespace
}  // namespace bootrom_classify
