// bootrom-classify run in-process, as its main() would run it, with standard input from
// a text and its two output streams caught, for tests of the tool's behaviour.
//
//   ToolRun run = runInProcess({"--count", path});
//   EXPECT_EQ(run.status, 0);
#pragma once

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace bootrom_classify::testing
