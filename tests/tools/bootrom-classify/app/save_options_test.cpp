// --save in-process: the options that do nothing together refused before any file is
// made, and the stamps of --save-stamps taken off again in the live run, each record
// carrying the time the saved line begins with.
#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_in_process.h"

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;

std::string uniqueLogPath(const char* test) {
  return (fs::temp_directory_path() /
          (std::string("save-") + test + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".log"))
      .string();
}

TEST(SaveOptions, ClashesAreUsageErrorsAndMakeNoFile) {
  const std::string log = uniqueLogPath("clash");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--save-stamps"}, "give --save too"},
      {{"--save-append", "-"}, "give --save too"},
      {{"--save", log, "a.log", "b.log"}, "one FILE at most"},
      {{"--save", log, "-r", "."}, "one FILE at most"},
      {{"--save", log, "--save-stamps", "--lines", "exact"}, "no --lines exact or --prefix none"},
      {{"--save", log, "--save-stamps", "--prefix", "none"}, "no --lines exact or --prefix none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.says);
    const testing::ToolRun run = testing::runInProcess(c.args, "DLM,DEEPSLEEP IN\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help' for usage"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(log));
  }
}

TEST(SaveOptions, StampedLinesAreClassifiedWithTheirStampTakenOff) {
  const std::string log = uniqueLogPath("stamps");
  const testing::ToolRun run = testing::runInProcess(
      {"--save", log, "--save-stamps", "--format", "jsonl"}, "DLM,DEEPSLEEP IN\r\nbanner\n");
  std::ifstream in(log, std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  fs::remove(log);
  EXPECT_EQ(run.status, 0) << run.err;
  // Boost.Regex, as the tool has it: GCC's sanitizer builds warn inside std::regex.
  const boost::regex stamped(
      "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z) DLM,DEEPSLEEP IN\r\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z banner\n");
  boost::smatch stamp;
  ASSERT_TRUE(boost::regex_match(saved, stamp, stamped)) << saved;
  EXPECT_EQ(run.out, "{\"line\":1,\"time\":\"" + stamp[1].str() +
                         "\",\"type\":\"MessageType_DeepSleepEnter\",\"submatches\":[],"
                         "\"succeeded\":false,\"failed\":false}\n");
}

}  // namespace
}  // namespace bootrom_classify
