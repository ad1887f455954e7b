// bootrom-classify as a user meets it: fed through FIFOs and pipes while it runs, ended
// with Ctrl-C, following a growing and rotated file, reading a serial port (a
// pseudo-terminal pair), writing to a full disk or a closed pipe, and given huge lines
// under a memory limit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "run_program.h"
#include "running_tool.h"
#include "tool_under_test.h"

namespace bootrom_classify {
namespace {

using kels::testing::runProgram;
using ::testing::HasSubstr;
using testing::RunningTool;

using testing::kTool;

class Program : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
  // Named after the test and the process: other checkouts may run the same tests at once.
  std::string path(const std::string& name) {
    paths.push_back(::testing::TempDir() + "bootrom_classify_program_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                    std::to_string(::getpid()) + "_" + name);
    std::remove(paths.back().c_str());
    return paths.back();
  }
  std::string file(const std::string& name, const std::string& content) {
    std::string p = path(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::vector<std::string> paths;
};

// Each record comes out while the writer of the FIFO still holds it open and has written
// nothing more: the tool does not wait for a batch or for the end.
TEST_F(Program, WritesEachRecordOfAFifoAsItsLineArrives) {
  const std::string fifo = path("console.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunningTool tool({"--format", "jsonl", fifo});
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  auto put = [&](const std::string& text) {
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  put("DLM,Download Mode Version 1.0\r\n");
  EXPECT_TRUE(tool.waitForOutput("\"type\":\"MessageType_DownloadMode\"")) << tool.output;
  put("noise\r\nDLM,[main.bin] 35%\rDLM,[main.bin] 50%\r");
  EXPECT_TRUE(tool.waitForOutput("\"50%\"")) << tool.output;
  put("\nDLM,DEEPSLEEP IN\r\n");
  EXPECT_TRUE(tool.waitForOutput("{\"line\":4,\"type\":\"MessageType_DeepSleepEnter\""))
      << tool.output;
  ::close(writer);
  EXPECT_EQ(tool.finish(), 0) << tool.errors;
}

TEST_F(Program, WritesEachRecordOfAPipeAsItsLineArrives) {
  RunningTool tool({});
  tool.write("DLM,DEEPSLEEP IN\n");
  EXPECT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n"));
  tool.write("[  3.5] DLM,DEEPSLEEP OUT\n");
  EXPECT_TRUE(tool.waitForOutput("2: 3.5 MessageType_DeepSleepLeave\n"));
  tool.closeInput();
  EXPECT_EQ(tool.finish(), 0);
}

// Ctrl-C, SIGTERM or a hang-up: every line read before it is classified, the one without
// its line feed yet included, the output is complete, and the exit status is that of an end.
TEST_F(Program, SignalsEndTheRunWithEverythingReadWritten) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    RunningTool tool({"--count"});
    tool.write("DLM,DEEPSLEEP IN\nDLM,DEEPSLEEP OUT\nDLM,DEEPSLEEP IN");
    RunningTool live({});
    live.write("DLM,DEEPSLEEP IN\nDLM,DEEPSLEEP OUT\n");
    ASSERT_TRUE(live.waitForOutput("2: MessageType_DeepSleepLeave\n"));
    live.write("DLM,DEEPSLEEP IN");
    // Both have read the unfinished line before the signal.
    ASSERT_TRUE(tool.waitUntilRead());
    ASSERT_TRUE(live.waitUntilRead());
    tool.signal(signal);
    live.signal(signal);
    EXPECT_EQ(tool.finish(), 0) << signal;
    EXPECT_THAT(tool.output, HasSubstr("MessageType_DeepSleepEnter 2\n"));
    EXPECT_THAT(tool.output, HasSubstr("records 3\nlines 3\n"));
    EXPECT_EQ(live.finish(), 0);
    EXPECT_EQ(live.output,
              "1: MessageType_DeepSleepEnter\n2: MessageType_DeepSleepLeave\n"
              "3: MessageType_DeepSleepEnter\n");
  }
}

// -r DIR with a folder inside that cannot be read: that folder is named, the rest of the
// tree is classified, and the run has had trouble. (As root every folder is readable, so
// the tool then runs as nobody.)
TEST_F(Program, AnUnreadableFolderIsNamedAndTheRestIsClassified) {
  const std::string tree = ::testing::TempDir() + "unreadable-tree";
  std::system(("chmod -R u+rwx '" + tree + "' 2>/dev/null; rm -rf '" + tree + "'").c_str());
  for (const char* folder : {"", "/locked", "/open"}) ::mkdir((tree + folder).c_str(), 0755);
  std::ofstream(tree + "/a.log") << "DLM,DEEPSLEEP IN\n";
  std::ofstream(tree + "/locked/b.log") << "DLM,DEEPSLEEP IN\n";
  std::ofstream(tree + "/open/c.log") << "DLM,DEEPSLEEP OUT\n";
  ::chmod((tree + "/locked").c_str(), 0);
  const std::string asNobody =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const auto r = runProgram(asNobody + BOOTROM_CLASSIFY_PATH " -r '" + tree + "'");
  ::chmod((tree + "/locked").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_THAT(r.output,
              HasSubstr("bootrom-classify: cannot read the folder '" + tree + "/locked'"));
  EXPECT_THAT(r.output, HasSubstr(tree + "/a.log:1: MessageType_DeepSleepEnter\n"));
  EXPECT_THAT(r.output, HasSubstr(tree + "/open/c.log:1: MessageType_DeepSleepLeave\n"));
  std::system(("rm -rf '" + tree + "'").c_str());
}

// A --prefix that Boost.Regex gives up on (its complexity limit) is reported with its line
// and the rest is classified: on a live input whose line a CR cuts, and with --trace, as on
// a regular file.
TEST_F(Program, APrefixTheRegexLibraryGivesUpOnIsReportedNotFatal) {
  const std::vector<std::vector<std::string>> runs = {{"--prefix", "(a*)*b"},
                                                      {"--prefix", "(a*)*b", "--trace"}};
  for (const std::vector<std::string>& args : runs) {
    RunningTool tool(args);
    tool.write(std::string(40, 'a') + "\r");
    ASSERT_TRUE(tool.waitUntilRead());  // the line so far is read before the rest comes
    tool.write("more\nDLM,DEEPSLEEP IN\n");
    tool.closeInput();
    EXPECT_EQ(tool.finish(), 2) << tool.errors;
    EXPECT_THAT(tool.output, HasSubstr("2: MessageType_DeepSleepEnter\n"));
    EXPECT_THAT(tool.errors, HasSubstr("(standard input):1: line not classified: "));
  }
}

// A stop while a compressed input is read is its end, not a cut-off archive.
TEST_F(Program, AStopInTheMiddleOfAGzipInputIsNoDamage) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "DLM,[a.bin] " + std::to_string(i) + "%\n";
  const std::string plain = ::testing::TempDir() + "stopped.log";
  const std::string path = plain + ".gz";
  std::ofstream(plain, std::ios::binary) << text;
  ASSERT_EQ(std::system(("gzip -1 -f '" + plain + "'").c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  const std::string gz{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    RunningTool tool({"--count"});
    tool.write(gz.substr(0, gz.size() / 2));  // the rest never comes
    ASSERT_TRUE(tool.waitUntilRead());
    tool.signal(signal);
    EXPECT_EQ(tool.finish(), 0) << signal << tool.errors;
    EXPECT_EQ(tool.errors, "");
    EXPECT_THAT(tool.output, HasSubstr("MessageType_FileProgress "));
  }
  std::remove(path.c_str());
}

// Ctrl-C while many files are read at once: the output stops at a line's end, each file's
// records are its first ones without a gap, the files come in their order, and the exit
// status is that of an end.
TEST_F(Program, ACtrlCAmongManyFilesReadAtOnceLosesNothingRead) {
  const std::string folder = path("tree");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::string text;
  for (int i = 0; i < 60000; ++i) text += "DLM,[a.bin] " + std::to_string(i % 100) + "%\n";
  const int files = 24;
  for (int f = 0; f < files; ++f) {
    std::ofstream(folder + "/f" + std::to_string(10 + f) + ".log", std::ios::binary) << text;
  }
  RunningTool tool({"--jobs", "4", "-r", folder});
  // The tool's writes wait for this test to read them: it is still reading when stopped.
  ASSERT_TRUE(tool.waitForOutput("/f10.log:2000: "));
  tool.signal(SIGINT);
  EXPECT_EQ(tool.finish(), 0) << tool.errors;
  ASSERT_FALSE(tool.output.empty());
  EXPECT_EQ(tool.output.back(), '\n');
  std::istringstream lines(tool.output);
  std::string previousFile;
  std::uint64_t previousLine = 0, records = 0;
  for (std::string line; std::getline(lines, line); ++records) {
    const std::size_t colon = line.find(':', folder.size() + 1);
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string name = line.substr(0, colon);
    const std::uint64_t number = std::stoull(line.substr(colon + 1));
    if (name != previousFile) {
      ASSERT_GT(name, previousFile) << "a file again, or out of order: " << line;
      EXPECT_EQ(number, 1u) << line;
    } else {
      ASSERT_EQ(number, previousLine + 1) << "a record lost: " << line;
    }
    EXPECT_THAT(line, ::testing::EndsWith(": MessageType_FileProgress \"a.bin\" \"" +
                                          std::to_string((number - 1) % 100) + "%\""));
    previousFile = name;
    previousLine = number;
  }
  EXPECT_LT(records, std::uint64_t(files) * 60000) << "the stop came after the end";
  std::system(("rm -rf '" + folder + "'").c_str());
}

// --follow: what is there, then what is appended; a truncated file and a rotated one are
// read again from their start, with a note; SIGTERM ends it with exit 0.
TEST_F(Program, FollowsAGrowingTruncatedAndRotatedFile) {
  const std::string log = file("console.log", "DLM,DEEPSLEEP IN\n");
  RunningTool tool({"--follow", log});
  ASSERT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n"));
  std::ofstream(log, std::ios::app) << "noise\r\nDLM,DEEPSLEEP OUT\r\n";
  ASSERT_TRUE(tool.waitForOutput("3: MessageType_DeepSleepLeave\n")) << tool.output;

  std::ofstream(log, std::ios::trunc) << "DLM,Download Mode Version 2\n";
  ASSERT_TRUE(tool.waitForOutput("1: MessageType_DownloadMode\n")) << tool.output << tool.errors;
  EXPECT_THAT(tool.errors, HasSubstr("'" + log + "' was truncated"));

  const std::string old = path("console.log.1");
  ASSERT_EQ(std::rename(log.c_str(), old.c_str()), 0);
  std::ofstream(log) << "x\nDLM,+++ REBOOT +++\n";
  ASSERT_TRUE(tool.waitForOutput("2: MessageType_Rebooting\n")) << tool.output << tool.errors;
  EXPECT_THAT(tool.errors, HasSubstr("'" + log + "' has been replaced"));

  tool.signal(SIGTERM);
  EXPECT_EQ(tool.finish(), 0);
}

// A file truncated and written again past the old read position between two looks is read
// again from its start, with a note: none of its new lines is lost, and no record joins an
// old unfinished line to new bytes.
TEST_F(Program, FollowNoticesAFileRewrittenPastTheReadPosition) {
  std::string before, after;
  for (int i = 0; i < 50; ++i) before += "DLM,[a.bin] " + std::to_string(i) + "%\n";
  for (int i = 0; i < 100; ++i) after += "DLM,[b.bin] " + std::to_string(i) + "%\n";
  const std::string log = file("rewritten.log", before);
  RunningTool tool({"--follow", log});
  ASSERT_TRUE(tool.waitForOutput("50: MessageType_FileProgress")) << tool.errors;
  std::ofstream(log, std::ios::trunc) << after;  // one write, right after the truncation
  ASSERT_TRUE(tool.waitForOutput("100: MessageType_FileProgress \"b.bin\" \"99%\"\n"))
      << tool.output << tool.errors;
  tool.signal(SIGTERM);
  EXPECT_EQ(tool.finish(), 0);
  std::size_t newLines = 0;
  for (std::size_t at = tool.output.find("\"b.bin\""); at != std::string::npos;
       at = tool.output.find("\"b.bin\"", at + 1)) {
    ++newLines;
  }
  EXPECT_EQ(newLines, 100u) << tool.output;
  EXPECT_THAT(tool.errors, ::testing::AnyOf(HasSubstr("'" + log + "' was rewritten"),
                                            HasSubstr("'" + log + "' was truncated")));
}

// A FIFO followed through its writers' closes: a pipe has no size, and a writer that goes
// is no truncation.
TEST_F(Program, FollowsAFifoThroughItsWritersCloses) {
  const std::string fifo = path("console.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunningTool tool({"--follow", fifo});
  std::ofstream(fifo) << "DLM,DEEPSLEEP IN\n";
  ASSERT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n")) << tool.errors;
  ::usleep(300 * 1000);  // several looks at the FIFO after its writer closed
  std::ofstream(fifo) << "DLM,DEEPSLEEP OUT\n";
  ASSERT_TRUE(tool.waitForOutput("2: MessageType_DeepSleepLeave\n")) << tool.errors;
  tool.signal(SIGTERM);
  EXPECT_EQ(tool.finish(), 0);
  EXPECT_EQ(tool.errors, "");
  std::remove(fifo.c_str());
}

// A compressed capture does not grow: --follow reads it whole, decompressed, with a note.
TEST_F(Program, FollowReadsACompressedCaptureWhole) {
  const std::string plain = file("followed.log", "x\nDLM,DEEPSLEEP IN\n");
  ASSERT_EQ(std::system(("gzip -f '" + plain + "'").c_str()), 0);
  const std::string gz = plain + ".gz";
  RunningTool tool({"--follow", gz});
  EXPECT_EQ(tool.finish(), 0);
  EXPECT_EQ(tool.output, "2: MessageType_DeepSleepEnter\n");
  EXPECT_EQ(tool.errors,
            "bootrom-classify: '" + gz + "' is compressed; read whole, not followed\n");
  std::remove(gz.c_str());
}

// --follow on a file that is not there yet waits for it, says so once, and classifies it
// when it appears; a stop while it waits ends the run as an input without records would.
TEST_F(Program, FollowWaitsForAFileThatIsNotThereYet) {
  const std::string log = path("later.log");
  const std::string waiting =
      "bootrom-classify: '" + log + "' does not exist yet; waiting for it\n";
  RunningTool tool({"--follow", log});
  ASSERT_TRUE(tool.waitForOutput(waiting, true)) << tool.errors;
  ::usleep(300 * 1000);  // the tool looks for the file several times meanwhile
  std::ofstream(log) << "DLM,DEEPSLEEP IN\n";
  ASSERT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n")) << tool.errors;
  std::ofstream(log, std::ios::app) << "DLM,DEEPSLEEP OUT\n";
  ASSERT_TRUE(tool.waitForOutput("2: MessageType_DeepSleepLeave\n")) << tool.errors;
  tool.signal(SIGTERM);
  EXPECT_EQ(tool.finish(), 0);
  EXPECT_EQ(tool.errors, waiting + "bootrom-classify: '" + log + "' has appeared; following it\n");

  const std::vector<std::pair<std::vector<std::string>, int>> stops = {
      {{"--follow", path("never.log")}, SIGINT},
      {{"--follow", path("never.log")}, SIGTERM},
      {{"--report", "--follow", path("never.log")}, SIGTERM},
  };
  for (const auto& [args, signal] : stops) {
    RunningTool stopped(args);
    ASSERT_TRUE(stopped.waitForOutput("waiting for it", true)) << stopped.errors;
    stopped.signal(signal);
    EXPECT_EQ(stopped.finish(), 1) << args[0] << " " << signal << stopped.errors;
  }
}

// The --prefix of a hint works pasted into a shell as the hint writes it, whatever the
// prefix holds (a quote, a dollar, a backslash, a byte outside ASCII).
TEST_F(Program, TheHintsPrefixWorksPastedIntoAShell) {
  const std::string capture =
      file("journal.log", "Dec 22 10:00:01 it's $HOME\\ \xe9 [7]: DLM,DEEPSLEEP IN\n");
  const auto hinted = runProgram("'" + kTool + "' '" + capture + "'");
  EXPECT_EQ(hinted.exitCode, 1);
  const std::size_t at = hinted.output.find("; try --prefix '");
  ASSERT_NE(at, std::string::npos) << hinted.output;
  const std::string pasted = hinted.output.substr(at + 6, hinted.output.find('\n', at) - at - 6);
  const auto again = runProgram("'" + kTool + "' " + pasted + " '" + capture + "'");
  EXPECT_EQ(again.exitCode, 0) << pasted;
  EXPECT_EQ(again.output, "1: Dec 22 10:00:01 MessageType_DeepSleepEnter\n") << pasted;
}

// A pseudo-terminal pair behaves as a serial line: the tool sets the port up raw and
// classifies what arrives; when the other end goes (cable pulled) it says so, keeps
// what came before, and ends with 2.
TEST_F(Program, ReadsASerialPortUntilItGoesAway) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  RunningTool tool({"--serial", device, "--baud", "9600"});
  // Once the tool has set the port up raw, a CR reaches it as it was sent (a cooked
  // terminal would turn it into a line feed); the two ends share their settings.
  struct termios mode = {};
  mode.c_lflag = ICANON;
  for (int i = 0; i < 2000 && (mode.c_lflag & ICANON) != 0; ++i) {
    ::usleep(10 * 1000);
    ASSERT_EQ(::tcgetattr(master, &mode), 0);
  }
  ::tcgetattr(master, &mode);
  ASSERT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(::cfgetispeed(&mode), static_cast<speed_t>(B9600));
  const std::string lines = "DLM,DEEPSLEEP IN\r\nDLM,[a.bin] 35%\rDLM,[a.bin] OK\r\n";
  ASSERT_EQ(::write(master, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  EXPECT_TRUE(tool.waitForOutput("\"OK\" [ok]\n"));
  EXPECT_EQ(tool.output,
            "1: MessageType_DeepSleepEnter\n2: MessageType_FileProgress \"a.bin\" \"35%\"\n"
            "2: MessageType_FileProgress \"a.bin\" \"OK\" [ok]\n");
  ::close(master);
  EXPECT_EQ(tool.finish(), 2);
  EXPECT_THAT(tool.errors, HasSubstr("the serial port '" + device + "' went away"));
}

TEST_F(Program, StopsAtTheFirstFailedWriteAndSaysWhy) {
  const std::string capture = file("capture.log", "DLM,DEEPSLEEP IN\n");
  auto full = runProgram("('" + kTool + "' '" + capture + "' > /dev/full)");
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_THAT(full.output, HasSubstr("bootrom-classify: write error: No space left on device"));

  // A reader that goes away, with SIGPIPE ignored: the tool ends at once (yes never does).
  const std::string errors = path("errors.txt");
  auto closed = runProgram("timeout 60 sh -c \"trap '' PIPE; yes 'DLM,[a] 1%' | '" + kTool +
                           "' --jobs 1 2>'" + errors + "' | head -1; cat '" + errors + "'\"");
  EXPECT_THAT(closed.output, HasSubstr("1: MessageType_FileProgress \"a\" \"1%\"\n"));
  EXPECT_THAT(closed.output, HasSubstr("bootrom-classify: write error: Broken pipe"));
}

// Lines of 70 MB under a 600 MB address-space limit: skipped and named, never an abort;
// the lines around them are still classified. Where a limit is set that a line fits
// but its records do not, the tool says it ran out of memory and ends with 2.
TEST_F(Program, HugeLinesUnderAMemoryLimitAreReportedNotFatal) {
#if defined(KELS_UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  const std::string huge(70u << 20, '\xe9');
  const std::string capture = file("huge.log", "DLM,DEEPSLEEP IN\nDLM,[a] " + huge + "\nDLM,[a] " +
                                                   huge + "\nDLM,DEEPSLEEP OUT\n");
  auto skipped = runProgram("ulimit -v 600000; '" + kTool + "' --format jsonl '" + capture + "'");
  EXPECT_EQ(skipped.exitCode, 2);
  EXPECT_THAT(skipped.output, HasSubstr(":2: line longer than 64 MiB (--max-line), skipped"));
  EXPECT_THAT(skipped.output, HasSubstr(":3: line longer than 64 MiB (--max-line), skipped"));
  EXPECT_THAT(skipped.output, HasSubstr("\"line\":4,\"type\":\"MessageType_DeepSleepLeave\""));

  auto starved = runProgram("ulimit -v 400000; '" + kTool + "' --max-line 1G --format jsonl '" +
                            capture + "'");
  EXPECT_EQ(starved.exitCode, 2) << starved.output.substr(0, 2000);
  EXPECT_THAT(starved.output, HasSubstr("out of memory"));
  EXPECT_THAT(starved.output, HasSubstr("\"line\":1,\"type\":\"MessageType_DeepSleepEnter\""));
}

}  // namespace
}  // namespace bootrom_classify
