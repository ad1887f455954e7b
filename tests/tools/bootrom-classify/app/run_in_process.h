// bootrom-classify run in-process, as its main() would run it, with standard input from
// a text and its two output streams caught, for tests of the tool's behaviour.
//
//   ToolRun run = runInProcess({"--count", path});
//   EXPECT_EQ(run.status, 0);
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "classify_tool.h"
#include "temporary_stream.h"

namespace bootrom_classify::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline ToolRun runInProcess(std::vector<std::string> args, const std::string& standardInput = "",
                            const ToolHooks& hooks = ToolHooks()) {
  args.insert(args.begin(), "bootrom-classify");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  zib::telvik::quon::testing::TemporaryStream in(standardInput);
  std::ostringstream out, err;
  ToolRun result;
  result.status =
      runClassifyTool(static_cast<int>(argv.size()), argv.data(), in.get(), out, err, hooks);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// A new empty folder under the temporary folder, named after `prefix`, the test and a
// random part, so that no other run of the test (in another process, preset or checkout)
// has it; its path in UTF-8, without a slash at the end.
inline std::string uniqueFolder(const std::string& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // A parameterised test's name holds a slash ("Case/1"): not a folder's name.
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(test.begin(), test.end(), '/', '-');
  for (;;) {
    std::string name = ::testing::TempDir() + prefix + "_" + test + "_" +
                       std::to_string(random() % 1000000000000u);
    std::error_code taken;
    if (std::filesystem::create_directory(std::filesystem::u8path(name), taken)) return name;
    if (taken) throw std::filesystem::filesystem_error("no temporary folder", taken);
  }
}

}  // namespace bootrom_classify::testing
