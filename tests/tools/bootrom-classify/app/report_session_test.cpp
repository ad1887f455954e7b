// bootrom-classify --report run in-process: the form after the option, the report in
// place of the records, its exit status, the --output file, and time stamps of the
// sample captures turned into durations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "classify_tool.h"
#include "console_corpus.h"
#include "file_text.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "temporary_stream.h"

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kSample = EXAMPLES_DIR "/console-firmware-download.log";
const std::string kCaptures = EXAMPLES_DIR "/captures/";

using ReportRun = testing::ToolRun;

ReportRun run(std::vector<std::string> args, const std::string& standardInput = "") {
  return testing::runInProcess(std::move(args), standardInput);
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
};

// The word after --report is its form only when it names one; otherwise it is a FILE.
TEST_F(Report, TheFormFollowsTheOptionOrDefaultsToText) {
  struct Case {
    std::vector<std::string> args;
    std::string begins;
  } cases[] = {
      {{"--report", kSample}, "Download report: succeeded\n"},
      {{kSample, "--report"}, "Download report: succeeded\n"},
      {{"--report", "text", kSample}, "Download report: succeeded\n"},
      {{"--report", "json", kSample}, "{"},
      {{"--report=json", kSample}, "{"},
      {{"--report", "html", kSample}, "<!DOCTYPE html>"},
      {{"--report", "--jobs", "2", kSample}, "Download report: succeeded\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ReportRun result = run(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith(c.begins));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("MessageType_"))) << "no records";
    EXPECT_THAT(result.err, IsEmpty());
  }
}

// A word of letters alone after --report or --summary is meant as a form: one that is none
// ("JSON", "csv") is refused naming the forms, never read as a file that then is missing or,
// worse, read; a file of such a name is given with its directory.
TEST_F(Report, AWordThatIsNoFormIsRefusedNotReadAsAFile) {
  const std::string named = ::testing::TempDir() + "JSON";
  std::ofstream(named) << fileText(kSample);
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--summary", "JSON", kSample}, "--summary: 'JSON' is not text, json, html or csv"},
      {{"--report", "csv", kSample}, "--report: 'csv' is not text, json, html or junit"},
      {{"--report", "Html", "-o", named + ".html", kSample}, "--report: 'Html' is not"},
      {{"--summary", "JSON"},
       "'JSON' is not text, json, html or csv (a FILE of that name: './JSON')"},
  };
  for (const auto& [args, message] : refused) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ReportRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(message));
    EXPECT_THAT(result.out, IsEmpty());
  }
  const ReportRun asFile = run({"--report", named});
  EXPECT_EQ(asFile.status, 0) << asFile.err;
  EXPECT_THAT(asFile.out, StartsWith("Download report: succeeded\n"));
  std::remove(named.c_str());
}

TEST_F(Report, ExitStatusIsTheReportsAndTroubleWins) {
  struct Case {
    std::vector<std::string> inputs;
    int status;
  } cases[] = {
      {{kSample}, 0},
      {{EXAMPLES_DIR "/captures/report/upload-never-recovered.log"}, 3},
      {{EXAMPLES_DIR "/captures/report/power-lost-then-retried.log"}, 0},
      {{EXAMPLES_DIR "/../CMakeLists.txt"}, 1},
      {{kSample, kCaptures + "no-such-capture.log"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.inputs));
    std::vector<std::string> args = {"--report", "json"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const ReportRun result = run(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // The report is written whatever the status, and says the process's.
    const auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["exit_status"], c.status);
  }
}

TEST_F(Report, ReadsStandardInputLikeAnyInput) {
  const ReportRun result = run({"--report"}, fileText(kSample));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("/fw/engine/panel/ui.bin  2  "));
}

TEST_F(Report, OutputGoesToTheNamedFile) {
  const std::string path = ::testing::TempDir() + "bootrom_classify_report.html";
  std::remove(path.c_str());
  const ReportRun result = run({"--report", "html", "-o", path, kSample});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_EQ(result.err,
            "bootrom-classify: html report written to " + path + "; verdict: succeeded\n");
  EXPECT_THAT(fileText(path), HasSubstr("data-verdict=\"succeeded\""));
  std::remove(path.c_str());

  const ReportRun unwritable = run({"--report", "-o", kCaptures + "no-such-folder/r.txt", kSample});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot write the report to '"));
}

// The text report's colours follow --color: in a file only with always.
TEST_F(Report, TheTextReportHasColoursInAFileOnlyWithAlways) {
  const std::string path = ::testing::TempDir() + "bootrom_classify_report_colour.txt";
  for (const auto& [option, colours] : std::vector<std::pair<std::string, bool>>{
           {"--color=auto", false}, {"--color=never", false}, {"--color=always", true}}) {
    std::remove(path.c_str());
    const ReportRun result = run({"--report", option, "-o", path, kSample});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string report = fileText(path);
    EXPECT_THAT(report, HasSubstr("SUCCEEDED")) << option;
    EXPECT_EQ(report.find("\x1b[1;32mSUCCEEDED\x1b[0m") != std::string::npos, colours) << option;
    EXPECT_EQ(report.find('\x1b') != std::string::npos, colours) << option;
  }
  std::remove(path.c_str());
  // The same choice on standard output (here no terminal).
  EXPECT_THAT(run({"--report", "--color=always", kSample}).out, HasSubstr("\x1b[1;32m"));
}

TEST_F(Report, UsageErrorsNameTheConflict) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--report", "--count", kSample},
                                             {"--report", "--format", "jsonl", kSample},
                                             {"--report=xml", kSample},
                                             {"-o", "report.txt", kSample}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ReportRun result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(result.err, HasSubstr("Run 'bootrom-classify --help' for usage."));
  }
}

// Every time-prefix form of the sample captures gives the session's duration from its
// times (syslog's have whole seconds); a capture without times gives line spans.
TEST_F(Report, TimeStampedCapturesGiveDurationsFromTheirTimes) {
  struct Case {
    std::string capture;
    std::string startTime;
    double seconds;
  } cases[] = {
      {"iso-8601.log", "2026-12-22 10:00:01.250", 2.5},
      {"iso-8601-utc.log", "2026-12-22T10:00:01.250Z", 2.5},
      {"archived-iso-8601.log.gz", "2026-12-22 10:00:01.250", 2.5},
      {"kernel.log", "13.250000", 2.5},
      {"kernel-delta.log", "13.250000 0.250000", 2.5},
      {"putty-banner.log", "10:00:01.250", 2.5},
      {"time-of-day.log", "10:00:01.250", 2.5},
      {"weekday.log", "Tue Dec 22 10:00:01.250 2026", 2.5},
      {"syslog.log", "Dec 22 10:00:01", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capture);
    const ReportRun result = run({"--report", "json", kCaptures + c.capture});
    ASSERT_EQ(result.status, 3) << result.err;  // ui.bin fails in each of them
    const auto session = nlohmann::json::parse(result.out)["sessions"].at(0);
    EXPECT_EQ(session["start"]["time"], c.startTime);
    EXPECT_DOUBLE_EQ(session["duration_seconds"].get<double>(), c.seconds);
    EXPECT_EQ(session["error_codes"].at(0)["time"], c.startTime);
  }
  const ReportRun plain = run({"--report", "json", kCaptures + "crlf-redrawn-progress.log"});
  const auto session = nlohmann::json::parse(plain.out)["sessions"].at(0);
  EXPECT_TRUE(session["duration_seconds"].is_null());
  EXPECT_FALSE(session["start"].contains("time"));
}

TEST_F(Report, TheTextTableGivesTimesOfATimeStampedCapture) {
  const ReportRun result = run({"--report", kCaptures + "iso-8601.log"});
  EXPECT_THAT(result.out, HasSubstr("lines 2-12 (11 lines), 2026-12-22 10:00:01.250 to "
                                    "2026-12-22 10:00:03.750, 2.5 s"));
}

}  // namespace
}  // namespace bootrom_classify

namespace bootrom_classify {
namespace {

// The report reads each record once as a view into its line; a record hook makes the run
// build whole records instead. Both ways must give the same report, over many batches
// and jobs, with and without time stamps.
TEST_F(Report, ViewsOfTheRecordsGiveTheReportOfWholeRecords) {
  zib::telvik::quon::testing::ConsoleCorpus corpus(21);
  const std::string field = corpus.fieldCapture(60000);
  std::string timed;
  int second = 0;
  for (std::istringstream in(corpus.downloadCapture(20000)); !in.eof();) {
    std::string line;
    if (!std::getline(in, line)) break;
    timed += "[2026-12-23 10:" + std::to_string(10 + second / 60 % 50) + ":" +
             std::to_string(10 + second % 50) + "] " + line + "\n";
    ++second;
  }
  ToolHooks wholeRecords;
  wholeRecords.onRecord = [](const std::string&, std::uint64_t, const TimeStamp*,
                             const zib::telvik::quon::ParsedMessage&) {};
  for (const std::string* capture : {&field, static_cast<const std::string*>(&timed)}) {
    for (const char* form : {"text", "json"}) {
      for (const char* jobs : {"1", "4"}) {
        // Standard input is a regular file here: read in batches, by all the jobs.
        const std::vector<std::string> args = {"--report", form, "--jobs", jobs};
        const testing::ToolRun viewed = testing::runInProcess(args, *capture);
        const testing::ToolRun whole = testing::runInProcess(args, *capture, wholeRecords);
        EXPECT_EQ(viewed.status, whole.status) << form << " at " << jobs << " jobs";
        EXPECT_EQ(viewed.out, whole.out) << form << " at " << jobs << " jobs";
        EXPECT_THAT(viewed.out, HasSubstr("ession"));
      }
    }
  }
}

}  // namespace
}  // namespace bootrom_classify
