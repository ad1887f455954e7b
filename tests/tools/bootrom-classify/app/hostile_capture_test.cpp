// A capture is shown, never obeyed: hostile control sequences in its texts, file names,
// time stamps and the match of a --prefix reach no text form of the output, nor standard
// error, as anything a terminal would act on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hostile_strings.h"
#include "mav_control.h"
#include "run_in_process.h"

namespace bootrom_classify {
namespace {

using testing::firstActiveByte;
using ::testing::HasSubstr;
using testing::kHostile;

// A download whose paths, progress texts and time stamps carry the hostile sequences.
std::string hostileCapture() {
  std::string text = "DLM,Download Mode Version 3.14\n";
  for (std::size_t i = 0; i < std::size(kHostile); ++i) {
    const std::string name = "f" + std::to_string(i) + kHostile[i] + ".bin";
    text += "T" + kHostile[i] + "| DLM,///Upload '/fw/" + name + "'. Do not cut power.///\n";
    text += "T" + kHostile[i] + "| DLM,[" + name + "] 50% " + kHostile[i] + "\n";
  }
  text += "DLM,[/fw/late\x1b]0;x\x07.bin /Upload] NG!\n";
  return text;
}

TEST(HostileCapture, NoTextFormLetsAControlThrough) {
  mav::setOutput("off");
  const std::string hostileName = ::testing::TempDir() + "hostile\x1b]0;name\x07" + "capture.log";
#if defined(_WIN32)
  // Windows allows no control characters in a file's name: only the missing input has them.
  const std::string path = ::testing::TempDir() + "hostile-capture.log";
#else
  const std::string& path = hostileName;
#endif
  std::ofstream(path, std::ios::binary) << hostileCapture();
  const std::vector<std::vector<std::string>> forms = {
      {},
      {"--format", "jsonl"},
      {"--report"},
      {"--report", "json"},
      {"--report", "junit"},
      {"--lines", "exact"},
      {"--prefix", "T[^|]*\\| "},
      {"--prefix", "T[^|]*\\| ", "--format", "jsonl"},
      {"--prefix", "T[^|]*\\| ", "--report"},
      {"--prefix", "T[^|]*\\| ", "--report", "json"},
      {"--prefix", "T[^|]*\\| ", "--report", "junit"},
      {"--count"},
  };
  for (std::vector<std::string> form : forms) {
    SCOPED_TRACE(::testing::PrintToString(form));
    // Two inputs: each record names its file.
    form.insert(form.end(), {path, hostileName + ".missing"});
    const testing::ToolRun run = testing::runInProcess(form);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.out.empty());
    const std::size_t out = firstActiveByte(run.out);
    EXPECT_EQ(out, std::string::npos) << ::testing::PrintToString(
        run.out.substr(out == std::string::npos ? 0 : out - std::min<std::size_t>(out, 40), 80));
    EXPECT_EQ(firstActiveByte(run.err), std::string::npos) << ::testing::PrintToString(run.err);
    EXPECT_THAT(run.err, HasSubstr("hostile\\x1b]0;name\\x07capture.log.missing"));
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace bootrom_classify
