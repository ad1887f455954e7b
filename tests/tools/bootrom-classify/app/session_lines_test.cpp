// A session's console lines read again from its file, for the JUnit report: as the first
// reading saw them, in any order of sessions, and refused where the input cannot be read
// again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "input_opening.h"
#include "session_lines.h"

namespace bootrom_classify {
namespace {

using Lines = std::vector<std::pair<std::uint64_t, std::string>>;

Lines read(SessionLines& lines, std::size_t input, std::uint64_t from, std::uint64_t to,
           bool* readable = nullptr) {
  Lines got;
  const bool ok = lines.read(input, from, to, [&got](std::uint64_t n, std::string_view text) {
    got.emplace_back(n, std::string(text));
  });
  if (readable) *readable = ok;
  return got;
}

class SessionLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path, std::ios::binary) << "one\r\n\x1b[32mtwo\x1b[0m\r\nthree\nfour";
  }
  void TearDown() override { std::remove(path.c_str()); }
  // A file of each test's own: ctest runs them at once.
  const std::string path = ::testing::TempDir() + "session_lines_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
};

TEST_F(SessionLinesTest, ConsoleLinesAsTheFirstReadingSawThemInAnyOrder) {
  SessionLines lines(LineMode::Console, std::size_t(1) << 20);
  lines.addInput(0, path, true);
  EXPECT_EQ(read(lines, 0, 2, 3), (Lines{{2, "two"}, {3, "three"}}));
  // On from there, then back to the start: the file is opened again.
  EXPECT_EQ(read(lines, 0, 4, 9), (Lines{{4, "four"}}));
  EXPECT_EQ(read(lines, 0, 1, 1), (Lines{{1, "one"}}));
}

TEST_F(SessionLinesTest, ExactLinesKeepTheirControls) {
  SessionLines lines(LineMode::Exact, std::size_t(1) << 20);
  lines.addInput(0, path, true);
  EXPECT_EQ(read(lines, 0, 2, 2), (Lines{{2, "\x1b[32mtwo\x1b[0m"}}));
}

TEST_F(SessionLinesTest, AnInputThatCannotBeReadAgainIsRefused) {
  SessionLines lines(LineMode::Console, std::size_t(1) << 20);
  lines.addInput(0, path, false);  // live
  lines.addInput(1, kStandardInputName, true);
  lines.addInput(2, path + ".gone", true);
  for (const std::size_t input : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(input);
    bool readable = true;
    EXPECT_TRUE(read(lines, input, 1, 2, &readable).empty());
    EXPECT_FALSE(readable);
  }
}

}  // namespace
}  // namespace bootrom_classify
