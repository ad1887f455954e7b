// The verdict of a --report run that a person can trust: each input's state is the verdict
// of its last session, the run's problems stand in every form beside the verdict, inputs
// without a session are named, sessions are numbered within their input, and a download
// that runs past midnight keeps its duration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mav_control.h"
#include "run_in_process.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::json;

const std::string kDownloadSample = EXAMPLES_DIR "/console-firmware-download.log";
const std::string kPowerLost = EXAMPLES_DIR "/captures/report/power-lost-then-retried.log";
const std::string kNeverRecovered = EXAMPLES_DIR "/captures/report/upload-never-recovered.log";

testing::ToolRun runTool(std::vector<std::string> args) {
  return testing::runInProcess(std::move(args));
}

// A capture written to a temporary file for the test's life.
class Capture {
 public:
  // The unnamed stream is destroyed at the end of the statement, so the text is flushed and closed
  // before a run opens the path. Binary mode keeps the bytes as given, which the cut archive
  // needs. The name is used as it stands, so captures alive together need different names.
  Capture(const std::string& name, const std::string& text) : path(::testing::TempDir() + name) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The file goes with the object, so a Capture must outlive the runs that read its path.
  ~Capture() { std::remove(path.c_str()); }
  const std::string path;
};

class ReportVerdict : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
};

// The headline answers "is the engine all right now" for each input, with the earlier
// sessions beside it; the exit status follows the inputs' states.
TEST_F(ReportVerdict, EachInputsStateIsItsLastSession) {
  const Capture notes("no-session.log", "boot ok\nDLM,DEEPSLEEP IN\n");
  struct Case {
    std::vector<std::string> inputs;
    std::string headline;
    int status;
  } cases[] = {
      {{kPowerLost}, "Download report: succeeded, after 1 incomplete session\n", 0},
      {{kNeverRecovered}, "Download report: failed; not ok: /fw/engine/panel/ui.bin (failed)\n", 3},
      {{kDownloadSample, kNeverRecovered},
       "Download report: 2 inputs: 1 failed, 1 succeeded; not ok: /fw/engine/panel/ui.bin "
       "(failed) in " +
           kNeverRecovered + "\n",
       3},
      {{kDownloadSample, notes.path},
       "Download report: 2 inputs: 1 succeeded, 1 with no download session\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inputs));
    std::vector<std::string> args = {"--report"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const testing::ToolRun text = runTool(args);
    EXPECT_THAT(text.out, StartsWith(c.headline));
    EXPECT_EQ(text.status, c.status) << text.err;
    args.insert(args.begin() + 1, "json");
    const Json report = Json::parse(runTool(args).out);
    ASSERT_EQ(report["input_states"].size(), c.inputs.size());
    EXPECT_EQ(report["exit_status"], c.status);
  }
}

TEST_F(ReportVerdict, AnInputWithoutASessionIsNamedAndSessionsAreNumberedWithinTheirInput) {
  const Capture notes("plain-notes.log", "EXT,+++ REBOOT +++\n");
  const testing::ToolRun text = runTool({"--report", kDownloadSample, kPowerLost, notes.path});
  EXPECT_THAT(text.out, HasSubstr("  " + kPowerLost + ": succeeded, after 1 incomplete session\n"));
  EXPECT_THAT(text.out, HasSubstr("  " + notes.path + ": no download session\n"));
  EXPECT_THAT(text.out, HasSubstr("\nSession 1 of " + kDownloadSample + ": SUCCEEDED"));
  EXPECT_THAT(text.out, HasSubstr("\nSession 1 of " + kPowerLost + ": INCOMPLETE"));
  EXPECT_THAT(text.out, HasSubstr("\nSession 2 of " + kPowerLost + ": SUCCEEDED"));
  EXPECT_THAT(text.out, Not(HasSubstr("Session 3")));

  const Json json =
      Json::parse(runTool({"--report", "json", kDownloadSample, kPowerLost, notes.path}).out);
  const Json& states = json["input_states"];
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[1]["state"], "succeeded");
  EXPECT_EQ(states[1]["sessions"], 2);
  EXPECT_TRUE(states[2]["state"].is_null());
  EXPECT_EQ(states[2]["summary"], "no download session");
  const Json& sessions = json["sessions"];
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[2]["input"], kPowerLost);
  EXPECT_EQ(sessions[2]["number"], 2);
}

// good.log and missing.log: exit 2, and no form of the report looks like a clean run.
TEST_F(ReportVerdict, TroubleStandsInEveryFormBesideTheVerdict) {
  const std::string missing = EXAMPLES_DIR "/captures/no-such-capture.log";
  const testing::ToolRun text = runTool({"--report", kDownloadSample, missing});
  EXPECT_EQ(text.status, 2);
  EXPECT_THAT(text.out, StartsWith("Download report: 2 inputs: 1 succeeded, 1 with no download "
                                   "session; 1 problem: the report may be incomplete\n"));
  EXPECT_THAT(text.out, HasSubstr("  " + missing + ": no download session; 1 problem\n"));
  EXPECT_THAT(text.out, HasSubstr("Problems:\n  cannot open '" + missing));

  const testing::ToolRun json = runTool({"--report", "json", kDownloadSample, missing});
  EXPECT_EQ(json.status, 2);
  const Json report = Json::parse(json.out);
  EXPECT_EQ(report["exit_status"], 2);
  ASSERT_EQ(report["problems"].size(), 1u);
  EXPECT_EQ(report["problems"][0]["input"], missing);
  EXPECT_TRUE(report["problems"][0]["line"].is_null());
  EXPECT_THAT(report["problems"][0]["message"].get<std::string>(), HasSubstr("cannot open"));
  EXPECT_EQ(report["inputs"], Json({kDownloadSample, missing}));
}

TEST_F(ReportVerdict, ADamagedArchiveIsAProblemOfItsInput) {
  std::ifstream archive(EXAMPLES_DIR "/captures/archived-iso-8601.log.gz", std::ios::binary);
  std::string bytes(300, '\0');
  archive.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const Capture cut("cut.log.gz", bytes);
  const testing::ToolRun text = runTool({"--report", cut.path});
  EXPECT_EQ(text.status, 2);
  EXPECT_THAT(text.out, StartsWith("Download report: succeeded; 1 problem: the report may be "
                                   "incomplete\nProblems:\n  cannot read '" +
                                   cut.path + "': compressed data cut off"));
  const Json report = Json::parse(runTool({"--report", "json", cut.path}).out);
  ASSERT_EQ(report["problems"].size(), 1u);
  EXPECT_EQ(report["problems"][0]["input"], cut.path);
}

TEST_F(ReportVerdict, AProblemOfOneLineKeepsItsInputAndLine) {
  std::string text = "DLM,Download Mode Version 3.14\n";
  text += "DLM,[a.bin] " + std::string(2000, 'x') + "\n";
  text += "DLM,///Upload '/fw/a.bin'. Do not cut power.///\nDLM,[a.bin] OK\n";
  const Capture capture("long-line.log", text);
  const testing::ToolRun json = runTool({"--report", "json", "--max-line", "1K", capture.path});
  EXPECT_EQ(json.status, 2);
  const Json report = Json::parse(json.out);
  ASSERT_EQ(report["problems"].size(), 1u);
  EXPECT_EQ(report["problems"][0]["input"], capture.path);
  EXPECT_EQ(report["problems"][0]["line"], 2);
  EXPECT_EQ(report["exit_status"], 2);
  EXPECT_EQ(report["verdict"], "succeeded");
}

TEST_F(ReportVerdict, AReportWrittenToAFileStillTellsTheVerdict) {
  const std::string path = ::testing::TempDir() + "verdict-report.json";
  const testing::ToolRun result = runTool({"--report", "json", "-o", path, kNeverRecovered});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "bootrom-classify: json report written to " + path +
                            "; verdict: failed; not ok: /fw/engine/panel/ui.bin (failed)\n");
  std::remove(path.c_str());
}

// -o naming an input would replace the capture with its report: refused before anything
// is read, whatever name the same file goes by.
TEST_F(ReportVerdict, AReportFileThatIsAnInputIsRefused) {
  const std::string folder = ::testing::TempDir() + "report-clash";
  std::filesystem::create_directories(folder);
  const std::string capture = folder + "/console.log";
  const std::string text = "DLM,Download Mode Version 3.14\nDLM,[a.bin] OK\n";
  std::ofstream(capture, std::ios::binary) << text;
  const std::string linked = ::testing::TempDir() + "report-clash-link.log";
  std::filesystem::remove(linked);
  std::filesystem::create_hard_link(capture, linked);
  const std::vector<std::vector<std::string>> runs = {
      {"-o", capture, capture},
      {"-o", folder + "/../report-clash/console.log", capture},
      {"-o", linked, capture},
      {"-o", capture, "-r", folder},
  };
  for (std::vector<std::string> args : runs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    args.insert(args.begin(), {"--report", "html"});
    const testing::ToolRun result = runTool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("is an input; it would replace the capture (--output)"));
    std::ifstream in(capture, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  // A report file beside the capture is fine.
  EXPECT_EQ(runTool({"--report", "-o", folder + "/report.txt", capture}).status, 0);
  std::filesystem::remove_all(folder);
  std::filesystem::remove(linked);
}

// Time of day alone: what follows midnight is the next day, and no duration is negative.
TEST_F(ReportVerdict, ADownloadPastMidnightKeepsItsDuration) {
  const Capture capture("midnight.log",
                        "23:59:51.000 DLM,Download Mode Version 3.14\n"
                        "23:59:52.000 DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
                        "00:00:10.000 DLM,[a.bin] 50%\n"
                        "00:00:20.000 DLM,[a.bin] OK\n");
  const Json report = Json::parse(runTool({"--report", "json", capture.path}).out);
  ASSERT_EQ(report["sessions"].size(), 1u);
  EXPECT_DOUBLE_EQ(report["sessions"][0]["duration_seconds"].get<double>(), 29.0);
  EXPECT_THAT(runTool({"--report", capture.path}).out,
              HasSubstr("23:59:51.000 to 00:00:20.000, 29.0 s"));
}

// Stamps whose seconds count from different things (a date, midnight, the machine's start,
// a date without its year) make no duration: it is unknown, in every form, never a figure
// made by subtracting them.
TEST_F(ReportVerdict, ADurationIsOnlyTakenBetweenStampsOfOneScale) {
  struct Case {
    const char* first;
    const char* last;
    std::optional<double> seconds;
  } cases[] = {
      {"2026-12-22T10:00:01.000", "2026-12-22T10:00:03.000", 2.0},
      {"Tue Dec 22 10:00:01 2026", "2026-12-22T10:00:03.000", 2.0},
      {"2026-12-22T10:00:01.000", "10:00:03.000", std::nullopt},
      {"10:00:01.000", "2026-12-22T10:00:03.000", std::nullopt},
      {"Dec 22 10:00:01", "2026-12-22T10:00:03.000", std::nullopt},
      {"[   36001.000000]", "10:00:03.000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " to " + c.last);
    const Capture capture("forms.log", std::string(c.first) + " DLM,Download Mode Version 3.14\n" +
                                           c.first +
                                           " DLM,///Upload '/fw/a.bin'. Do not cut power.///\n" +
                                           c.last + " DLM,[a.bin] OK\n");
    const Json report = Json::parse(runTool({"--report", "json", capture.path}).out);
    ASSERT_EQ(report["sessions"].size(), 1u);
    const Json& duration = report["sessions"][0]["duration_seconds"];
    const std::string text = runTool({"--report", capture.path}).out;
    if (c.seconds) {
      EXPECT_DOUBLE_EQ(duration.get<double>(), *c.seconds);
      EXPECT_THAT(text, HasSubstr(", 2.0 s;"));
    } else {
      EXPECT_TRUE(duration.is_null()) << duration;
      EXPECT_THAT(text, HasSubstr(", duration unknown;"));
      EXPECT_THAT(text, Not(HasSubstr(" 0.0 s")));
    }
  }
}

// Of many inputs, the one that failed is named in the headline of every form, and the page
// lists it, and its input, before everything that ended ok.
TEST_F(ReportVerdict, EveryHeadlineNamesTheFilesThatDidNotEndOk) {
  std::ifstream sample(kDownloadSample);
  const std::string ok((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::vector<std::unique_ptr<Capture>> captures;
  std::vector<std::string> args = {"--report"};
  for (int i = 1; i <= 150; ++i) {
    const std::string name = "fleet-" + std::to_string(i) + ".log";
    captures.push_back(std::make_unique<Capture>(
        name, i == 121 ? "DLM,Download Mode Version 3.14\n"
                         "DLM,///Upload 'C:\\fw\\main.bin'. Do not cut power.///\n"
                         "DLM,[main.bin] Checksum NOK\n"
                       : ok));
    args.push_back(captures.back()->path);
  }
  const std::string named = "; not ok: C:\\fw\\main.bin (failed) in " + captures[120]->path;
  const std::string headline = "150 inputs: 1 failed, 149 succeeded" + named;
  EXPECT_THAT(runTool(args).out, StartsWith("Download report: " + headline + "\n"));
  args.insert(args.begin() + 1, "json");
  EXPECT_EQ(Json::parse(runTool(args).out)["summary"], headline);
  const std::string page = ::testing::TempDir() + "fleet-report.html";
  args[1] = "html";
  args.insert(args.begin() + 2, {"-o", page});
  const testing::ToolRun written = runTool(args);
  EXPECT_EQ(written.status, 3);
  EXPECT_EQ(written.err,
            "bootrom-classify: html report written to " + page + "; verdict: " + headline + "\n");
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(page.c_str());
  const std::size_t link = html.find(
      "<ul class=\"not-ok\"><li data-outcome=\"failed\"><a "
      "href=\"#input-121-session-1\">C:\\fw\\main.bin</a> failed");
  const std::size_t failedInput = html.find("<li data-input=\"121\" data-state=\"failed\">");
  const std::size_t firstOk = html.find("<li data-input=\"1\" data-state=\"succeeded\">");
  EXPECT_NE(link, std::string::npos);
  EXPECT_LT(link, failedInput);
  EXPECT_LT(failedInput, firstOk);
}

// A session's files that did not end ok: failed ones first, then those left incomplete,
// the first few by name and the rest counted; in the text and the page alike.
TEST_F(ReportVerdict, TheFilesNotOkAreNamedFailedFirstThenCounted) {
  std::string text = "DLM,Download Mode Version 3.14\n";
  for (const char* file : {"a", "b", "c", "d", "e", "f"}) {
    text += std::string("DLM,///Upload '/fw/") + file + ".bin'. Do not cut power.///\n";
    if (*file != 'a' && *file != 'c') text += std::string("DLM,[") + file + ".bin] NOK\n";
  }
  const Capture capture("not-ok.log", text);
  EXPECT_THAT(runTool({"--report", capture.path}).out,
              StartsWith("Download report: failed; not ok: /fw/b.bin (failed), /fw/d.bin "
                         "(failed), /fw/e.bin (failed) and 3 more\n"));
  const std::string page = runTool({"--report", "html", capture.path}).out;
  // The rows of the table of files: those not ok first.
  std::vector<std::string> rows;
  for (std::size_t at = page.find("<tr data-outcome=\""); at != std::string::npos;
       at = page.find("<tr data-outcome=\"", at + 1)) {
    rows.push_back(page.substr(at + 18, page.find('"', at + 18) - at - 18));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"failed", "failed", "failed", "failed", "incomplete",
                                            "incomplete"}));
}

}  // namespace
}  // namespace bootrom_classify
