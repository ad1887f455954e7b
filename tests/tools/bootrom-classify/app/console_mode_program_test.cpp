// bootrom-classify fed live through a FIFO with captures recorded from a terminal and
// saved by Windows tools, their escape sequences, UTF-16 code units and surrogate pairs
// split between writes: each record comes as its line arrives, and the whole gives the
// clean log's records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "running_tool.h"

namespace bootrom_classify {
namespace {

using testing::RunningTool;

std::string readSample(const std::string& name) {
  std::ifstream in(EXAMPLES_DIR "/captures/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConsoleFifo : public ::testing::Test {
 protected:
  void SetUp() override {
    path = ::testing::TempDir() + "bootrom_classify_console_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fifo";
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  void TearDown() override {
    if (writer >= 0) ::close(writer);
    std::remove(path.c_str());
  }
  void openWriter() {
    writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
  }
  void put(const std::string& bytes) {
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    ::close(writer);
    writer = -1;
  }

  // Writes `capture` up to just after `cut` (a split inside a sequence or a code unit),
  // waits until `record` has come out (so the tool has read the split part), then writes
  // the rest; the whole output is `NAME.records`.
  void expectLiveRecords(RunningTool& tool, const std::string& capture, std::size_t cut,
                         const std::string& record, const std::string& records) {
    put(capture.substr(0, cut));
    EXPECT_TRUE(tool.waitForOutput(record)) << tool.output << tool.errors;
    put(capture.substr(cut));
    closeWriter();
    EXPECT_EQ(tool.finish(), 0) << tool.errors;
    EXPECT_EQ(tool.output, records);
  }

  std::string path;
  int writer = -1;
};

TEST_F(ConsoleFifo, TypescriptWithAnEscapeSequenceSplitBetweenWrites) {
  const std::string capture = readSample("tio-typescript.log");
  RunningTool tool({path});
  openWriter();
  // Up to the ECODE line and its CRLF, then the first two bytes of the next line's ESC[1m.
  const std::size_t cut = capture.find("\r\n", capture.find("ECODE,")) + 2 + 2;
  ASSERT_EQ(capture.substr(cut - 2, 2), "\x1b[");
  expectLiveRecords(tool, capture, cut,
                    "6: 2026-12-23T10:45:00.021 MessageType_BootromError \"1203\" \"7\"\n",
                    readSample("tio-typescript.records"));
}

TEST_F(ConsoleFifo, Utf16WithACodeUnitSplitBetweenWrites) {
  const std::string capture = readSample("windows-utf16le.log");
  RunningTool tool({path});
  openWriter();
  // After the UTF-16 "\r\n" that ends the ECODE line, and the first byte of the next unit.
  const std::string crlf("\r\0\n\0", 4);
  const std::size_t cut = capture.find(crlf, capture.find(std::string("E\0C\0O\0D\0E\0", 10))) + 5;
  expectLiveRecords(tool, capture, cut, "2: MessageType_BootromError \"1203\" \"7\"\n",
                    readSample("windows-utf16le.records"));
}

// A character outside the BMP, its surrogate pair split between two writes.
TEST_F(ConsoleFifo, Utf16SurrogatePairSplitBetweenWrites) {
  RunningTool tool({"--format", "jsonl", path});
  openWriter();
  const std::string first = std::string(
                                "\xff\xfe"
                                "D\0L\0M\0,\0D\0E\0E\0P\0S\0L\0E\0E\0P\0 \0I\0N\0\r\0\n\0",
                                38) +
                            std::string("D\0L\0M\0,\0[\0a\0]\0 \0\x3d\xd8", 18);
  put(first);
  EXPECT_TRUE(tool.waitForOutput("MessageType_DeepSleepEnter")) << tool.output << tool.errors;
  put(std::string("\x00\xde \0O\0K\0\r\0\n\0", 12));
  closeWriter();
  EXPECT_EQ(tool.finish(), 0) << tool.errors;
  EXPECT_NE(tool.output.find("\"submatches\":[\"a\",\"\xf0\x9f\x98\x80 OK\"]"), std::string::npos)
      << tool.output;
}

// --follow: a capture replaced by one in another encoding is read in the new one.
TEST(ConsoleFollow, AReplacedFileIsReadInItsOwnEncoding) {
  const std::string log = ::testing::TempDir() + "bootrom_classify_console_follow.log";
  const std::string old = log + ".1";
  std::ofstream(log, std::ios::binary) << "\xef\xbb\xbf"
                                          "DLM,DEEPSLEEP IN\r\n";
  RunningTool tool({"--follow", log});
  ASSERT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n")) << tool.output << tool.errors;
  ASSERT_EQ(std::rename(log.c_str(), old.c_str()), 0);
  std::ofstream(log, std::ios::binary) << std::string(
      "\xff\xfex\0\r\0\n\0\x1b\0[\0\x31\0m\0D\0L\0M\0,\0D\0E\0E\0P\0S\0L\0E\0E\0P\0"
      " \0O\0U\0T\0\r\0\n\0",
      54);
  EXPECT_TRUE(tool.waitForOutput("2: MessageType_DeepSleepLeave\n")) << tool.output << tool.errors;
  tool.signal(SIGTERM);
  EXPECT_EQ(tool.finish(), 0) << tool.errors;
  std::remove(log.c_str());
  std::remove(old.c_str());
}

}  // namespace
}  // namespace bootrom_classify
