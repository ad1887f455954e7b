// The tool in-process with standard input open on a capture file, as a shell's "<" gives
// it: no -o or --save of that file; and -o over an existing report, replaced whole with
// nothing left beside it (the rename of each platform, Windows under Wine too).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "classify_tool.h"
#include "file_text.h"

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kOkCapture =
    "DLM,Download Mode Version 3.14\nDLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
    "DLM,[a.bin] OK\n";

struct RunResult {
  int status;
  std::string err;
};

// The tool with standard input read from `input` (a file, not a copy of it).
RunResult runFrom(const fs::path& input, std::vector<std::string> args) {
  args.insert(args.begin(), "bootrom-classify");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::FILE* standardInput = std::fopen(input.string().c_str(), "rb");
  EXPECT_NE(standardInput, nullptr);
  std::ostringstream out, err;
  const int status = runClassifyTool(static_cast<int>(argv.size()), argv.data(), standardInput, out,
                                     err, ToolHooks());
  std::fclose(standardInput);
  return {status, err.str()};
}

class OutputIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("output-identity-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    capture = folder / "cap.log";
    std::ofstream(capture, std::ios::binary) << kOkCapture;
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
  fs::path capture;
};

TEST_F(OutputIdentity, NoOutputIsTheFileGivenAsStandardInput) {
  const std::string path = capture.string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"--report", "-o", path}, "the report file '" + path + "' is an input"},
      {{"--summary", "json", "-o", path, "-"}, "the report file '" + path + "' is an input"},
      {{"--save-append", "--save", path, "--count"}, "to (standard input); nothing was read"},
  };
  for (const auto& [args, told] : runs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = runFrom(capture, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(told));
    EXPECT_EQ(fileText(capture), kOkCapture);
  }
}

TEST_F(OutputIdentity, AnExistingReportIsReplacedWholeAndNothingIsLeftBesideIt) {
  const fs::path report = folder / "report.json";
  std::ofstream(report, std::ios::binary) << "yesterday's report\n";
  const fs::path elsewhere = folder / "other.log";
  std::ofstream(elsewhere, std::ios::binary) << "";
  const RunResult result = runFrom(elsewhere, {"--report", "json", "-o", report.string(), "-"});
  EXPECT_EQ(result.status, 1);  // no boot-ROM line in the empty standard input
  EXPECT_THAT(fileText(report), HasSubstr("\"verdict\""));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("cap.log", "other.log", "report.json"));
}

#if !defined(_WIN32)  // no control characters in a Windows file name

// The name of -o is the user's, and may come from a script or a capture's own text: each
// message that names it shows what a terminal would obey, never passes it on.
TEST_F(OutputIdentity, TheNameOfTheReportFileIsShownNeverObeyed) {
  const std::string hostile =
      "\x1b]0;owned\x07\x1b[2J\x9b"
      "2J\xc2\x9b"
      "32m";
  const std::string report = (folder / ("r" + hostile + ".txt")).string();
  const std::string missing = (folder / hostile / "r.txt").string();
  const std::string stdinCapture = (folder / ("c" + hostile + ".log")).string();
  std::ofstream(stdinCapture, std::ios::binary) << kOkCapture;
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"--report", "-o", report, capture.string()}, "report written to"},
      {{"--report", "-o", missing, capture.string()}, "cannot write the report to"},
      {{"--report", "-o", stdinCapture}, "is an input"},
      {{"--save", stdinCapture, "--count"}, "is what the run reads"},
  };
  for (const auto& [args, told] : runs) {
    SCOPED_TRACE(told);
    const RunResult result = runFrom(stdinCapture, args);
    EXPECT_THAT(result.err, HasSubstr(told));
    for (const char* obeyed : {"\x1b", "\x07", "\x9b", "\xc2\x9b"}) {
      EXPECT_EQ(result.err.find(obeyed), std::string::npos) << ::testing::PrintToString(result.err);
    }
  }
}

#endif

}  // namespace
}  // namespace bootrom_classify
