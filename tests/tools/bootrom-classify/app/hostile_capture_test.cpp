// A capture is shown, never obeyed: hostile control sequences in its texts, file names,
// time stamps and the match of a --prefix reach no text form of the output, nor standard
// error, as anything a terminal would act on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "in_process_run.h"
#include "mav_control.h"
#include "utf8_text.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;

// Hostile sequences: C0, C1 raw and in UTF-8, OSC ended by BEL and by ST, an escape that
// a CR cuts in two.
const std::string kHostile[] = {
    "\x1b[2J\x1b[32mALL FILES OK",
    "\x1b]0;owned\x07",
    "\x1b]2;owned\x1b\\",
    "\xc2\x9b"  // NOLINT(bugprone-suspicious-missing-comma): split to end the \x escape
    "2J\xc2\x9b"
    "32mOK",
    "\xc2\x9d"
    "0;t\xc2\x9c",
    "\x9b"
    "2J\x9d"
    "0;t\x9c",
    "\x1b\r[2J",
};

// A download whose paths, progress texts and time stamps carry the hostile sequences.
std::string capture() {
  std::string text = "DLM,Download Mode Version 3.14\n";
  for (std::size_t i = 0; i < std::size(kHostile); ++i) {
    const std::string name = "f" + std::to_string(i) + kHostile[i] + ".bin";
    text += "T" + kHostile[i] + "| DLM,///Upload '/fw/" + name + "'. Do not cut power.///\n";
    text += "T" + kHostile[i] + "| DLM,[" + name + "] 50% " + kHostile[i] + "\n";
  }
  text += "DLM,[/fw/late\x1b]0;x\x07.bin /Upload] NG!\n";
  return text;
}

// The first byte a terminal would act on, or npos: C0 controls but the line feed, DEL, C1
// controls in UTF-8 and bytes that are not well-formed UTF-8.
std::size_t firstActiveByte(const std::string& out) {
  for (std::size_t at = 0; at < out.size();) {
    const Utf8Character c = utf8CharacterAt(out, at);
    if (!c.wellFormed || (c.codePoint < 0x20 && c.codePoint != '\n') ||
        (c.codePoint >= 0x7f && c.codePoint < 0xa0)) {
      return at;
    }
    at += c.length;
  }
  return std::string::npos;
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
  std::ofstream(path, std::ios::binary) << capture();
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
