// A console that stamps its own lines, behind the arrival stamps of --save-stamps: both
// stamps go, for each built-in form and for a --prefix of the user's, and the records keep
// the arrival time; the saved capture gives the records and the verdict of the console's
// lines; the hint's --prefix is one that a stamped run takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arrival_stamp.h"
#include "file_text.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "time_prefix.h"

namespace bootrom_classify {
namespace {

using kels::testing::fileText;
using kels::testing::linesOf;

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each built-in form as a console writes it, bracketed and bare where it has both.
const std::vector<std::string> kConsoleStamps = {
    "2026-12-22T10:00:01.250Z ",
    "[2026-12-22 10:00:01,250] ",
    "Dec 22 10:00:01 ",
    "[Dec 22 10:00:01] ",
    "10:00:01.250\t",
    "[10:00:01.250] ",
    "[   12.345678] ",
    "[12.345678 0.000100] ",
    "Tue Dec 22 10:00:01 2026 ",
    "[Tue Dec 22 10:00:01.123 2026] ",
};

// The arrival stamp of the `index`th line: a quarter of a second apart.
std::string arrivalOf(std::size_t index) {
  return arrivalStamp(std::chrono::system_clock::time_point(
      std::chrono::milliseconds(1797933601000 + 250 * static_cast<long long>(index))));
}

// `text` with each line behind its arrival stamp, as --save-stamps saves it.
std::string withArrivals(const std::string& text) {
  std::string stamped;
  const std::vector<std::string> lines = linesOf(text);
  for (std::size_t i = 0; i < lines.size(); ++i) stamped += arrivalOf(i) + lines[i] + "\n";
  return stamped;
}

// A file of the test's own (ctest runs each test as a process of its own, all at once).
std::string writeTemporary(const std::string& what, const std::string& text) {
  std::string path = ::testing::TempDir() + "bootrom_classify_stacked_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + what +
                     ".log";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

class StackedStamps : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
};

TEST_F(StackedStamps, EachFormBehindAStampGoesWithItAndTheLineKeepsTheOuterTime) {
  const std::string arrival = arrivalOf(0);
  const std::string arrivalTime = arrival.substr(0, arrival.size() - 1);
  // The arrival stamp, and a terminal program's own (tio) in front of the console's.
  for (const std::string& outer : {arrival, std::string("[10:00:02.500] ")}) {
    for (const std::string& own : kConsoleStamps) {
      const std::string line = outer + own + "DLM,X";
      std::string_view rest = line;
      TimeStamp stamp;
      ASSERT_TRUE(TimePrefix::builtIn().strip(rest, stamp)) << line;
      EXPECT_EQ(rest, "DLM,X") << line;
      EXPECT_EQ(stamp.text, outer == arrival ? arrivalTime : "10:00:02.500") << line;
      ASSERT_TRUE(stamp.seconds.has_value()) << line;
      EXPECT_NEAR(*stamp.seconds, outer == arrival ? 1797933601.0 : 36002.5, 1e-6) << line;
    }
  }
  // Two deep, no more: a third stamp is the line's text.
  const std::string three = arrival + "[   1.000000] [   2.000000] DLM,X";
  std::string_view rest = three;
  TimeStamp stamp;
  ASSERT_TRUE(TimePrefix::builtIn().strip(rest, stamp));
  EXPECT_EQ(rest, "[   2.000000] DLM,X");
}

TEST_F(StackedStamps, AFormOfTheUsersComesAfterTheArrivalStamp) {
  const std::string arrival = arrivalOf(0);
  const std::string arrivalTime = arrival.substr(0, arrival.size() - 1);
  const struct {
    const char* form;
    std::string line;
    const char* rest;  // null: not stripped
    std::string time;
  } cases[] = {
      {"<\\d+>engine: ", arrival + "<30>engine: DLM,X", "DLM,X", arrivalTime},
      {"<\\d+>engine: ", "<30>engine: DLM,X", "DLM,X", "<30>engine:"},
      // A banner the console writes without its prefix still loses the arrival stamp.
      {"<\\d+>engine: ", arrival + "BOOT ROM 2.7.1", "BOOT ROM 2.7.1", arrivalTime},
      // A form that takes in the stamp itself (as a hint on another program's log may
      // suggest) matches the line as it stands.
      {"(?<time>\\S+Z) <\\d+>engine: ", arrival + "<30>engine: DLM,X", "DLM,X", arrivalTime},
      // The form's own time gives way to the arrival's.
      {"T=(?<time>[\\d:]+) ", arrival + "T=10:00:01 DLM,X", "DLM,X", arrivalTime},
      // Only the arrival stamp's own shape: no other form, no 13th month, one blank.
      {"<\\d+>engine: ", "2026-12-22T10:00:01Z <30>engine: DLM,X", nullptr, ""},
      {"<\\d+>engine: ", "2026-13-22T10:00:01.250Z <30>engine: DLM,X", nullptr, ""},
      {"<\\d+>engine: ", "2026-12-22T10:00:01.250Z\t<30>engine: DLM,X", nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string_view rest = c.line;
    TimeStamp stamp;
    const bool stripped = TimePrefix::custom(c.form)->strip(rest, stamp);
    ASSERT_EQ(stripped, c.rest != nullptr) << c.form << " on " << c.line;
    if (!stripped) {
      EXPECT_EQ(rest, c.line);
      continue;
    }
    EXPECT_EQ(rest, c.rest) << c.form << " on " << c.line;
    EXPECT_EQ(stamp.text, c.time) << c.form << " on " << c.line;
  }
}

// The sample captures, one for each form of the console's own, saved with arrival stamps:
// each record as the capture alone gives it, with the time of its arrival.
TEST_F(StackedStamps, ASavedCaptureGivesTheConsolesRecordsWithTheirArrivalTimes) {
  for (const char* name : {"iso-8601", "iso-8601-utc", "syslog", "time-of-day", "kernel",
                           "kernel-delta", "weekday", "stamps-toggled"}) {
    SCOPED_TRACE(name);
    const std::string capture = EXAMPLES_DIR "/captures/" + std::string(name) + ".log";
    const std::string saved = writeTemporary(name, withArrivals(fileText(capture)));
    const testing::ToolRun alone = testing::runInProcess({"--format", "jsonl", capture});
    const testing::ToolRun stamped = testing::runInProcess({"--format", "jsonl", saved});
    std::remove(saved.c_str());
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(stamped.status, 0) << stamped.err;
    const std::vector<std::string> expected = linesOf(alone.out);
    const std::vector<std::string> got = linesOf(stamped.out);
    ASSERT_EQ(got.size(), expected.size()) << stamped.out;
    ASSERT_FALSE(got.empty());
    for (std::size_t i = 0; i < got.size(); ++i) {
      nlohmann::json record = nlohmann::json::parse(got[i]);
      nlohmann::json want = nlohmann::json::parse(expected[i]);
      const auto line = record["line"].get<std::size_t>();
      const std::string arrival = arrivalOf(line - 1);
      EXPECT_EQ(record["time"], arrival.substr(0, arrival.size() - 1)) << got[i];
      record.erase("time");
      want.erase("time");
      EXPECT_EQ(record, want);
    }
  }
}

// The user's case: a download that failed, on a console that stamps its lines, captured
// with --save-stamps: the saved file's report says failed, in each form.
TEST_F(StackedStamps, AFailedDownloadBehindBothStampsIsReportedFailed) {
  const std::vector<std::string> lines =
      linesOf(fileText(EXAMPLES_DIR "/captures/report/upload-never-recovered.log"));
  for (const std::string& own : kConsoleStamps) {
    SCOPED_TRACE(own);
    std::string console;
    for (const std::string& line : lines) console += own + line + "\n";
    const std::string saved = writeTemporary("failed", withArrivals(console));
    const testing::ToolRun r = testing::runInProcess({"--report", saved});
    std::remove(saved.c_str());
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_THAT(r.out,
                StartsWith("Download report: failed; not ok: /fw/engine/panel/ui.bin (failed)\n"));
    EXPECT_THAT(r.out, HasSubstr(", " + arrivalOf(1).substr(0, 24) + " to "));
    EXPECT_EQ(r.err, "");
  }
}

// A console with a prefix no built-in form knows (a journal's tag), with --save-stamps: the
// hint's --prefix is taken with --save-stamps live, and with it the saved file gives the
// same records.
TEST_F(StackedStamps, TheHintsPrefixIsOneThatAStampedRunTakes) {
  const std::string capture = EXAMPLES_DIR "/captures/report/upload-never-recovered.log";
  std::string console;
  for (const std::string& line : linesOf(fileText(capture))) {
    console += "<30>engine[712]: " + line + "\r\n";
  }
  const std::string saved = writeTemporary("hinted", "");
  std::remove(saved.c_str());
  const testing::ToolRun first =
      testing::runInProcess({"--save", saved, "--save-stamps", "-"}, console);
  std::remove(saved.c_str());
  EXPECT_EQ(first.status, 1) << first.err;
  const std::string tryPrefix = "try --prefix '";
  const std::size_t at = first.err.find(tryPrefix);
  ASSERT_NE(at, std::string::npos) << first.err;
  const std::size_t from = at + tryPrefix.size();
  const std::string suggested = first.err.substr(from, first.err.find('\'', from) - from);
  EXPECT_EQ(suggested, "<\\d+>engine\\[\\d+\\]: ");

  const testing::ToolRun live = testing::runInProcess(
      {"--save", saved, "--save-stamps", "--prefix", suggested, "--format", "jsonl", "-"}, console);
  EXPECT_EQ(live.status, 0) << live.err;
  EXPECT_EQ(live.err, "");
  EXPECT_EQ(linesOf(live.out).size(),
            linesOf(testing::runInProcess({"--format", "jsonl", capture}).out).size());
  const testing::ToolRun later =
      testing::runInProcess({"--prefix", suggested, "--format", "jsonl", saved});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out, live.out);
  const testing::ToolRun report = testing::runInProcess({"--prefix", suggested, "--report", saved});
  std::remove(saved.c_str());
  EXPECT_EQ(report.status, 3) << report.out << report.err;
}

}  // namespace
}  // namespace bootrom_classify
