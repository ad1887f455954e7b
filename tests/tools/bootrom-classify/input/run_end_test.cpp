// Runs of the tool in one process, each on a pipe of its own (as the Python package's
// LiveReport runs them): one run's end by its verdict or time limit leaves the others
// reading, and a stop still ends them all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fed_pipe.h"
#include "in_process_run.h"
#include "stop_signal.h"

namespace bootrom_classify {
namespace {

using namespace std::chrono_literals;

std::string sampleDownload() {
  std::ifstream in(EXAMPLES_DIR "/console-firmware-download.log", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The tool on `options` reading a pipe that the test feeds, on a thread of its own.
class PipedRun {
 public:
  explicit PipedRun(std::vector<std::string> options) {
    options.insert(options.end(), {"--jobs", "1", "--", "-"});
    std::FILE* input = pipe.takeReadEnd();
    result = std::async(std::launch::async, [options, input] {
      InProcessRun run = runInProcess(options, ToolHooks(), input);
      std::fclose(input);
      return run;
    });
  }
  ~PipedRun() { pipe.closeWriteEnd(); }

  void feed(const std::string& bytes) { ASSERT_TRUE(pipe.write(bytes)); }
  void close() { pipe.closeWriteEnd(); }
  // Whether the run has ended within `limit`.
  bool endsWithin(std::chrono::milliseconds limit) {
    return result.wait_for(limit) == std::future_status::ready;
  }
  InProcessRun get() { return result.get(); }

 private:
  FedPipe pipe;
  std::future<InProcessRun> result;
};

// The report of `bytes` on a pipe that ends after them: the tool's bytes for that input.
InProcessRun reportOfWhole(const std::string& form, const std::string& bytes) {
  PipedRun run({"--report", form});
  run.feed(bytes);
  run.close();
  return run.get();
}

const std::vector<std::string> kUntilVerdict{"--report", "json", "--until-verdict", "--settle",
                                             "100ms"};

TEST(RunEnd, OneRunsEndLeavesAnotherReadingItsWholeInput) {
  const std::string download = sampleDownload();
  ASSERT_FALSE(download.empty());
  const std::size_t half = download.rfind('\n', download.size() / 2) + 1;

  // Its download over, `ending` ends by the rule with its pipe still open, while
  // `reading` has half of the same download and waits for the rest.
  PipedRun reading(kUntilVerdict);
  PipedRun ending(kUntilVerdict);
  reading.feed(download.substr(0, half));
  ending.feed(download);
  ASSERT_TRUE(ending.endsWithin(20s));
  const InProcessRun ended = ending.get();
  EXPECT_EQ(ended.status, 0) << ended.messages;

  // `reading` was not ended with it: it still reads, and its report is of every byte.
  EXPECT_FALSE(reading.endsWithin(300ms));
  reading.feed(download.substr(half));
  reading.close();
  const InProcessRun read = reading.get();
  const InProcessRun whole = reportOfWhole("json", download);
  EXPECT_EQ(read.output, whole.output);
  EXPECT_EQ(read.status, whole.status);
  EXPECT_EQ(ended.output, whole.output);
}

TEST(RunEnd, ATimeLimitEndsItsOwnRunAlone) {
  const std::string download = sampleDownload();
  PipedRun limited({"--report", "json", "--timeout", "200ms"});
  PipedRun unlimited({"--report", "json"});
  limited.feed("[12:00:00] the console says something\n");
  ASSERT_TRUE(limited.endsWithin(20s));
  EXPECT_NE(limited.get().output.find("\"time_limit\""), std::string::npos);

  EXPECT_FALSE(unlimited.endsWithin(300ms));
  unlimited.feed(download);
  unlimited.close();
  EXPECT_EQ(unlimited.get().output, reportOfWhole("json", download).output);
}

TEST(RunEnd, AStopEndsEveryRun) {
  PipedRun first({"--report", "json"});
  PipedRun second(kUntilVerdict);
  first.feed("[12:00:00] one\n");
  second.feed("[12:00:00] two\n");
  EXPECT_FALSE(first.endsWithin(200ms));
  requestStop();
  const bool firstEnded = first.endsWithin(20s);
  const bool secondEnded = second.endsWithin(20s);
  resetStop();
  EXPECT_TRUE(firstEnded);
  EXPECT_TRUE(secondEnded);
}

}  // namespace
}  // namespace bootrom_classify
