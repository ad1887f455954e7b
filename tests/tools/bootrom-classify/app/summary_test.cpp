// --summary and --merge as a user meets them: small sets of captures, each with the
// summary it must give; any partition of a set, summarised apart and merged in any order,
// gives the summary of the whole byte for byte; a capture met twice; the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "console_corpus.h"
#include "no_thread_can_start.h"
#include "run_in_process.h"
#include "scratch_folder.h"
#include "under_sanitizer.h"

namespace bootrom_classify {
namespace {

using testing::ScratchFolder;

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::runInProcess;
using testing::ToolRun;

// A folder of its own for each test (ctest runs tests in parallel processes).

// A console capture written line by line, stamped when a time is given.
class Console {
 public:
  // An empty day leaves every line without a stamp. Otherwise the count starts the given number of
  // seconds after 10:00:00.
  explicit Console(std::string day = "", int second = 0) : day(std::move(day)), second(second) {}
  Console& line(const std::string& text) {
    if (!day.empty()) {
      char stamp[40];
      // Seconds are split into minutes and seconds, so 74 is written as 10:01:14. Minutes do not
      // carry into the hour, so the count has to stay below 3600 for a valid time.
      std::snprintf(stamp, sizeof stamp, "[%s 10:%02d:%02d.000] ", day.c_str(), second / 60,
                    second % 60);
      out += stamp;
      // Each stamped line moves the clock by 2 s, so a duration is twice the number of lines from
      // its first to its last.
      second += 2;
    }
    out += text + "\n";
    return *this;
  }
  // Starts a session: a capture with two banners is counted as two, as in day-2.log.
  Console& banner() {
    return line("DLM,Download Mode Version 3.14")
        .line("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>");
  }
  // Gives the full path, under which the summary lists the file. The progress lines of ok() and
  // cut() carry just a tag, the file's last name, and are still counted for this path.
  Console& upload(const std::string& path) {
    return line("DLM,///Upload '" + path + "'. Do not cut power.///");
  }
  // Two lines, so with stamps an upload that goes straight to ok() takes 4 s.
  Console& ok(const std::string& tag) {
    return line("DLM,[" + tag + "] 50%").line("DLM,[" + tag + "] Upgrading complete");
  }
  // Progress without a result. When nothing more follows for the file, its upload counts as cut
  // off.
  Console& cut(const std::string& tag) { return line("DLM,[" + tag + "] 40%"); }
  // Unlike ok() and cut(), this takes the full path, the same text that was given to upload().
  Console& ng(const std::string& path) { return line("DLM,[" + path + " /Upload] NG!"); }
  // Puts the E before the number itself; the summary shows the code without it, so a test passes
  // and expects "4411".
  Console& code(const std::string& number) { return line("ECODE,E" + number + ",7,watchdog"); }
  // A reference into this object. On a temporary chain it is good until the end of the full
  // expression, so the text must be copied there, as the pairs in setCases() do.
  const std::string& text() const { return out; }

 private:
  std::string day;
  int second;
  std::string out;
};

// Points into `summary`, which must outlive the result. Null when no row has the path, so callers
// assert before they read it.
const Json* fileRow(const Json& summary, const std::string& path) {
  for (const Json& row : summary["files"]) {
    if (row["path"] == path) return &row;
  }
  return nullptr;
}

// Each upload ends in exactly one of the four outcomes, so they add up to `uploads`. A retry in
// the same session belongs to the upload it repeats: NG and then a good second try is 1 upload, 1
// after retry and 0 failed.
struct FileCounts {
  const char* path;
  int uploads, firstTry, afterRetry, failed, cutOff;
};

struct SetCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> captures;  // file name, text
  bool withMissing;                                           // and one that is not there
  // 0 when the last sessions succeeded, 3 when they failed, 4 when one was cut off, and 2 when an
  // input could not be read, even if the others are good.
  int status;
  int notSucceeded;  // captures whose last session did not succeed
  std::vector<FileCounts> files;
  // Empty for captures without stamps, since their sessions belong to no known day.
  std::vector<std::pair<std::string, int>> days;  // day, sessions
};

// A table of cases, one a block: longer than a function, on purpose.
std::vector<SetCase> setCases() {  // NOLINT(readability-function-size)
  // The two engines show how the counts differ in kind. The file has 3 uploads: 1 good, 1 failed
  // and 1 cut off. Captures are judged by their last session, so just engine-2.log has not
  // succeeded, and since that session was cut off the status is 4 and not 3.
  return {
      {"one clean download",
       {{"clean.log", Console().banner().upload("/fw/main.bin").ok("main.bin").text()}},
       false,
       0,
       0,
       {{"/fw/main.bin", 1, 1, 0, 0, 0}},
       {}},
      {"a file that always fails",
       {{"a.log", Console().banner().upload("/fw/ui.bin").ng("/fw/ui.bin").text()},
        {"b.log", Console().banner().upload("/fw/ui.bin").ng("/fw/ui.bin").text()}},
       false,
       3,
       2,
       {{"/fw/ui.bin", 2, 0, 0, 2, 0}},
       {}},
      {"a retry that saves it",
       {{"retry.log", Console()
                          .banner()
                          .upload("/fw/ui.bin")
                          .ng("/fw/ui.bin")
                          .upload("/fw/ui.bin")
                          .ok("ui.bin")
                          .text()}},
       false,
       0,
       0,
       {{"/fw/ui.bin", 1, 0, 1, 0, 0}},
       {}},
      {"a cut-off capture",
       {{"cut.log", Console().banner().upload("/fw/main.bin").cut("main.bin").text()}},
       false,
       4,
       1,
       {{"/fw/main.bin", 1, 0, 0, 0, 1}},
       {}},
      {"two engines, one never completed",
       {{"engine-1.log", Console().banner().upload("/fw/main.bin").ok("main.bin").text()},
        {"engine-2.log", Console()
                             .banner()
                             .upload("/fw/main.bin")
                             .ng("/fw/main.bin")
                             .banner()
                             .upload("/fw/main.bin")
                             .cut("main.bin")
                             .text()}},
       false,
       4,
       1,
       {{"/fw/main.bin", 3, 1, 0, 1, 1}},
       {}},
      {"time stamps across two days",
       {{"day-1.log", Console("2026-12-22").banner().upload("/fw/main.bin").ok("main.bin").text()},
        {"day-2.log", Console("2026-12-23")
                          .banner()
                          .upload("/fw/main.bin")
                          .ok("main.bin")
                          .banner()
                          .upload("/fw/main.bin")
                          .ok("main.bin")
                          .text()}},
       false,
       0,
       0,
       {{"/fw/main.bin", 3, 3, 0, 0, 0}},
       {{"2026-12-22", 1}, {"2026-12-23", 2}}},
      {"an unreadable input among readable ones",
       {{"clean.log", Console().banner().upload("/fw/main.bin").ok("main.bin").text()}},
       true,
       2,
       0,
       {{"/fw/main.bin", 1, 1, 0, 0, 0}},
       {}},
  };
}

TEST(SummaryOfCaptureSets, EachSetGivesItsSummary) {
  for (const SetCase& c : setCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder("summary-sets");
    std::vector<std::string> args = {"--summary", "json"};
    for (const auto& [name, text] : c.captures) args.push_back(folder.file(name, text));
    if (c.withMissing) args.push_back(folder.name("missing.log"));
    const ToolRun run = runInProcess(args);
    ASSERT_EQ(run.status, c.status) << run.err;
    const Json summary = Json::parse(run.out);
    EXPECT_EQ(summary["exit_status"], c.status);
    EXPECT_EQ(summary["totals"]["captures"], c.captures.size());
    EXPECT_EQ(summary["totals"]["captures_not_succeeded"], c.notSucceeded);
    EXPECT_EQ(summary["unreadable"].size(), c.withMissing ? 1u : 0u);
    for (const FileCounts& f : c.files) {
      const Json* row = fileRow(summary, f.path);
      ASSERT_NE(row, nullptr) << f.path;
      EXPECT_EQ((*row)["uploads"], f.uploads);
      EXPECT_EQ((*row)["first_try"], f.firstTry);
      EXPECT_EQ((*row)["after_retry"], f.afterRetry);
      EXPECT_EQ((*row)["failed"], f.failed);
      EXPECT_EQ((*row)["cut_off"], f.cutOff);
    }
    ASSERT_EQ(summary["days"].size(), c.days.size());
    for (std::size_t i = 0; i < c.days.size(); ++i) {
      EXPECT_EQ(summary["days"][i]["day"], c.days[i].first);
      EXPECT_EQ(summary["days"][i]["sessions"], c.days[i].second);
    }
    // The worst capture comes first; the text form says the same headline.
    if (c.notSucceeded > 0) {
      EXPECT_NE(summary["captures"][0]["last_verdict"], "succeeded");
    }
    std::vector<std::string> textArgs = args;
    textArgs[1] = "text";
    const ToolRun text = runInProcess(textArgs);
    EXPECT_EQ(text.status, c.status);
  }
}

TEST(SummaryOfCaptureSets, DurationsAndErrorCodesAreCounted) {
  ScratchFolder folder("summary-durations");
  // Uploads of 4 s and 8 s (a stamp every 2 s): median 4 s, 90th percentile and maximum 8 s.
  Console console("2026-12-22");
  console.code("1203").banner().upload("/fw/main.bin").ok("main.bin");
  console.banner().upload("/fw/main.bin").line("DLM,[main.bin] 10%").line("DLM,[main.bin] 20%");
  console.ok("main.bin");
  Console failing;
  failing.code("4411").banner().upload("/fw/ui.bin").ng("/fw/ui.bin");
  const ToolRun run = runInProcess({"--summary", "json", folder.file("t.log", console.text()),
                                    folder.file("f.log", failing.text())});
  const Json summary = Json::parse(run.out);
  const Json* main = fileRow(summary, "/fw/main.bin");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ((*main)["duration_seconds"]["timed"], 2);
  EXPECT_EQ((*main)["duration_seconds"]["median"], 4.0);
  EXPECT_EQ((*main)["duration_seconds"]["p90"], 8.0);
  EXPECT_EQ((*main)["duration_seconds"]["max"], 8.0);
  // The code before a failed session comes first.
  ASSERT_EQ(summary["error_codes"].size(), 2u);
  EXPECT_EQ(summary["error_codes"][0]["code"], "4411");
  EXPECT_EQ(summary["error_codes"][0]["failed_sessions"], 1);
  EXPECT_EQ(summary["error_codes"][1]["code"], "1203");
  EXPECT_EQ(summary["error_codes"][1]["failed_sessions"], 0);
}

// Captures of every shape the corpus makes, some long enough to be read in many batches.
std::vector<std::string> generatedCaptures(const ScratchFolder& folder, std::uint32_t seed) {
  zib::telvik::quon::testing::ConsoleCorpus corpus(seed);
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    const std::string text = i % 3 == 0   ? corpus.stationCapture(40 + 10 * i)
                             : i % 3 == 1 ? corpus.downloadCapture(400 + 50 * i)
                                          : corpus.fieldCapture(300);
    files.push_back(folder.file("engine-" + std::to_string(i) + ".log", text));
  }
  files.push_back(folder.file("long.log", corpus.stationCapture(2500)));  // several batches
  return files;
}

TEST(SummaryMerge, AnyPartitionMergedInAnyOrderEqualsTheWhole) {
  ScratchFolder folder("summary-partitions");
  const std::vector<std::string> captures = generatedCaptures(folder, 7);
  // Three engines and captures of none: the engines table is made again from the parts.
  const std::vector<std::string> engines = {"--engine", "engine-(?<engine>[0-2])\\.log"};
  std::vector<std::string> args = {"--summary", "json"};
  args.insert(args.end(), engines.begin(), engines.end());
  args.insert(args.end(), captures.begin(), captures.end());
  const ToolRun whole = runInProcess(args);
  ASSERT_FALSE(whole.out.empty()) << whole.err;
  ASSERT_NE(whole.out.find("\"engines\""), std::string::npos);
  std::vector<std::string> oneJob = args;
  oneJob.insert(oneJob.begin(), {"--jobs", "1"});
  EXPECT_EQ(runInProcess(oneJob).out, whole.out);

  std::mt19937 random(11);
  for (std::size_t trial = 0; trial < kels::testing::repeats(6); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Each capture to one of k parts (some empty), a few captures in two parts at once.
    const std::size_t k = 1 + random() % 4;
    std::vector<std::vector<std::string>> parts(k);
    for (const std::string& capture : captures) {
      parts[random() % k].push_back(capture);
      if (random() % 5 == 0) parts[random() % k].push_back(capture);
    }
    std::vector<std::string> merge = {"--merge", "--summary", "json"};
    for (std::size_t p = 0; p < k; ++p) {
      std::shuffle(parts[p].begin(), parts[p].end(), random);
      std::vector<std::string> partArgs = {"--summary", "json"};
      partArgs.insert(partArgs.end(), engines.begin(), engines.end());
      partArgs.insert(partArgs.end(), parts[p].begin(), parts[p].end());
      merge.push_back(
          folder.file("part-" + std::to_string(trial) + "-" + std::to_string(p) + ".json",
                      runInProcess(partArgs).out));
    }
    std::shuffle(merge.begin() + 3, merge.end(), random);
    const ToolRun merged = runInProcess(merge);
    EXPECT_EQ(merged.status, whole.status) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
  }
}

#if defined(KELS_CAN_REFUSE_THREADS)
// Several files are summarised at once on a pool of threads; where none can be started,
// the caller summarises them one after another, and the run says the same.
TEST(SummaryOfCaptureSets, ThreadsThatCannotBeStartedChangeNothing) {
  ScratchFolder folder("summary-no-threads");
  std::vector<std::string> args = {"--summary", "json", "--jobs", "4"};
  for (const std::string& capture : generatedCaptures(folder, 5)) args.push_back(capture);
  args.push_back(folder.name("missing.log"));
  const ToolRun threaded = runInProcess(args);
  ASSERT_EQ(threaded.status, 2) << threaded.err;
  ToolRun alone;
  {
    const kels::testing::NoThreadCanStart noThreads;
    alone = runInProcess(args);
  }
  EXPECT_EQ(alone.status, threaded.status);
  EXPECT_EQ(alone.out, threaded.out);
  EXPECT_EQ(alone.err, threaded.err);
}
#endif

TEST(SummaryMerge, ACaptureMetTwiceCountsOnceAndOtherContentIsAnError) {
  ScratchFolder folder("summary-twice");
  const std::string capture =
      folder.file("visit.log", Console().banner().upload("/fw/main.bin").ok("main.bin").text());
  const std::string first =
      folder.file("first.json", runInProcess({"--summary", "json", capture}).out);
  const ToolRun twice = runInProcess({"--merge", "--summary", "json", first, first});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(Json::parse(twice.out)["totals"]["captures"], 1);

  folder.file("visit.log", Console().banner().upload("/fw/main.bin").ng("/fw/main.bin").text());
  const std::string second =
      folder.file("second.json", runInProcess({"--summary", "json", capture}).out);
  const ToolRun clash = runInProcess({"--merge", first, second});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.out, "");
  EXPECT_NE(clash.err.find("first.json' and '"), std::string::npos) << clash.err;
  EXPECT_NE(clash.err.find("second.json' both hold '"), std::string::npos) << clash.err;

  const std::string broken = folder.file("broken.json", "{\"summary\": 1, \"captures\": [{}]}");
  const ToolRun bad = runInProcess({"--merge", first, broken});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("broken.json' is not a summary to merge"), std::string::npos) << bad.err;
}

TEST(SummaryOptions, ClashesAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--summary", "--report", "a.log"}, "no --report, --count or --format"},
      {{"--summary", "json", "--count", "a"}, "no --report, --count or --format"},
      {{"--summary", "--format", "jsonl", "a"}, "no --report, --count or --format"},
      {{"--merge", "--serial", "/dev/null"}, "--merge reads summaries, not captures: no --serial"},
      {{"--merge", "--jobs", "2", "a.json"}, "no --jobs with it"},
      {{"--merge"}, "--merge needs the summaries to merge"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runInProcess(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace bootrom_classify
