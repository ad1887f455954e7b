// --color as a user at a terminal meets it: bootrom-classify with its standard output and
// standard error on a pseudo-terminal, NO_COLOR set or not, records, counts, the text
// report and the live view of a FIFO.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool_under_test.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;

using testing::kTool;
const std::string kSample = EXAMPLES_DIR "/console-firmware-download.log";

struct TerminalRun {
  int status = -1;
  std::string screen;  // all the tool wrote to the terminal, as bytes
};

// Runs the tool with standard output and standard error on a new pseudo-terminal and
// standard input from /dev/null; NO_COLOR is set to `noColor` when given, else unset.
// `whileRunning` is called once the tool has started (to feed a FIFO).
template <typename WhileRunning>
TerminalRun onTerminal(const std::vector<std::string>& args, const char* noColor,
                       WhileRunning&& whileRunning) {
  TerminalRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const std::string device = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int terminal = ::open(device.c_str(), O_RDWR);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    ::dup2(terminal, 1);
    ::dup2(terminal, 2);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    if (noColor) {
      ::setenv("NO_COLOR", noColor, 1);
    } else {
      ::unsetenv("NO_COLOR");
    }
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), kTool);
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  whileRunning();
  // Until the tool has gone and the terminal has no more for us (EIO once it is closed).
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.screen.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::string report = kels::testing::sanitizerReport(run.screen);
  EXPECT_TRUE(report.empty()) << "sanitizer report: " << report;
  return run;
}

TerminalRun onTerminal(const std::vector<std::string>& args, const char* noColor = nullptr) {
  return onTerminal(args, noColor, [] {});
}

// An ANSI colour or attribute (SGR); the live view's cursor moves are not.
bool coloured(const std::string& screen) {
  for (std::size_t at = screen.find("\x1b["); at != std::string::npos;
       at = screen.find("\x1b[", at + 1)) {
    const std::size_t end = screen.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && screen[end] == 'm') return true;
  }
  return false;
}

// On a terminal: records in colour unless NO_COLOR is set or --color=never; --color=always
// wins over NO_COLOR; counts and JSON Lines never have colours.
TEST(ColourOnATerminal, RecordsAreColouredAsAutoAlwaysAndNeverSay) {
  const TerminalRun automatic = onTerminal({kSample});
  EXPECT_EQ(automatic.status, 0) << automatic.screen;
  EXPECT_THAT(automatic.screen, HasSubstr("13: \x1b[1mMessageType_FileProgress\x1b[0m \"main.bin\" "
                                          "\"Upgrading complete\" [\x1b[32mok\x1b[0m]"));
  EXPECT_THAT(automatic.screen,
              HasSubstr("15: \x1b[1mMessageType_UploadingFileFailed\x1b[0m "
                        "\"/fw/engine/panel/ui.bin\" \"NG\" [\x1b[31mfailed\x1b[0m]"));
  EXPECT_THAT(automatic.screen, HasSubstr("[\x1b[32mok\x1b[0m,\x1b[31mfailed\x1b[0m]"));
  EXPECT_EQ(onTerminal({"--colour=always", kSample}, "1").screen, automatic.screen);

  struct Plain {
    std::vector<std::string> args;
    const char* noColor;
  } plain[] = {
      {{kSample}, "1"},
      {{"--color=never", kSample}, nullptr},
      {{"--color", "never", kSample}, nullptr},
      {{"--format", "jsonl", kSample}, nullptr},
      {{"--count", kSample}, nullptr},
  };
  for (const Plain& p : plain) {
    SCOPED_TRACE(::testing::PrintToString(p.args) + (p.noColor ? " NO_COLOR" : ""));
    const TerminalRun run = onTerminal(p.args, p.noColor);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.screen, HasSubstr("MessageType_FileProgress"));
    EXPECT_FALSE(coloured(run.screen)) << run.screen;
  }
}

TEST(ColourOnATerminal, TheTextReportTakesTheSameChoice) {
  EXPECT_THAT(onTerminal({"--report", kSample}).screen,
              HasSubstr("Session 1: \x1b[0m\x1b[1;32mSUCCEEDED\x1b[0m"));
  for (const auto& [args, noColor] : std::vector<std::pair<std::vector<std::string>, const char*>>{
           {{"--report", kSample}, "1"}, {{"--report", "--color=never", kSample}, nullptr}}) {
    const TerminalRun run = onTerminal(args, noColor);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.screen, HasSubstr("Session 1: SUCCEEDED"));
    EXPECT_FALSE(coloured(run.screen)) << run.screen;
  }
}

// The live view of a FIFO is drawn in colour unless --color=never (or NO_COLOR) takes it
// off; with --color=always it has colours even with NO_COLOR. The JSON report after it
// never has any.
TEST(ColourOnATerminal, TheLiveViewTakesTheSameChoice) {
  const std::string fifo =
      ::testing::TempDir() + "bootrom_classify_colour_" + std::to_string(::getpid()) + ".fifo";
  std::ifstream in(kSample, std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(in), {}};
  auto liveView = [&](std::vector<std::string> options, const char* noColor) {
    std::remove(fifo.c_str());
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    options.insert(options.end(), {"--report", "json", fifo});
    return onTerminal(options, noColor, [&] {
      const int writer = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, sample.data(), sample.size()), static_cast<ssize_t>(sample.size()));
      ::close(writer);
    });
  };
  const std::string cleared = "\r\x1b[J";  // the live view taken off the screen
  struct Case {
    std::vector<std::string> options;
    const char* noColor;
    bool colours;
  } cases[] = {
      {{}, nullptr, true},
      {{"--color=always"}, "1", true},
      {{"--color=never"}, nullptr, false},
      {{}, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + (c.noColor ? " NO_COLOR" : ""));
    const TerminalRun run = liveView(c.options, c.noColor);
    EXPECT_EQ(run.status, 0);
    const std::size_t end = run.screen.rfind(cleared);
    ASSERT_NE(end, std::string::npos) << "no live view: " << run.screen;
    EXPECT_EQ(coloured(run.screen.substr(0, end)), c.colours) << run.screen;
    EXPECT_FALSE(coloured(run.screen.substr(end))) << "the JSON report: " << run.screen;
    EXPECT_THAT(run.screen.substr(end), HasSubstr("\"verdict\": \"succeeded\""));
  }
  std::remove(fifo.c_str());
}

}  // namespace
}  // namespace bootrom_classify
