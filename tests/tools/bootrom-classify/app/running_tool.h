// Runs bootrom-classify as a separate process with pipes on its standard streams, so that
// a test can feed it, watch what it writes while it runs, and signal it, as a user at a
// terminal would (POSIX only).
//
//   RunningTool tool({"--follow", path});
//   ASSERT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter"));
//   tool.signal(SIGINT);
//   EXPECT_EQ(tool.finish(), 0);
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_program.h"

namespace bootrom_classify::testing {

class RunningTool {
 public:
  // How long a test waits for something that should come at once, before it fails.
  static constexpr int kPatienceMs = 20000;

  explicit RunningTool(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // Nothing else of the test's: a pseudo-terminal's other end kept open here would
      // never hang up.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      std::vector<char*> argv;
      std::string program = BOOTROM_CLASSIFY_PATH;
      argv.push_back(program.data());
      std::vector<std::string> copies = args;
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input = in[1];
    outFd = out[0];
    errFd = err[0];
  }
  ~RunningTool() {
    if (pid > 0 && !finished) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    for (const int fd : {input, outFd, errFd}) {
      if (fd >= 0) ::close(fd);
    }
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  void write(const std::string& text) {
    ASSERT_EQ(::write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeInput() {
    ::close(input);
    input = -1;
  }
  void signal(int number) { ::kill(pid, number); }
  // The bytes written to standard input that the tool has not read yet.
  int pending() const {
    int bytes = 0;
    return ::ioctl(input, FIONREAD, &bytes) == 0 ? bytes : -1;
  }

  // Waits until the tool has read every byte written to its standard input so far (what
  // it does with them next is its own): in place of a sleep before a signal.
  bool waitUntilRead() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (pending() != 0) {
      if (std::chrono::steady_clock::now() > deadline || !pump(5)) return pending() == 0;
    }
    return true;
  }

  // Waits until standard output (or, with `onError`, standard error) holds `text`.
  bool waitForOutput(const std::string& text, bool onError = false) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    const std::string& seen = onError ? errors : output;
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !pump(50)) {
        return seen.find(text) != std::string::npos;
      }
    }
    return true;
  }

  // Waits for the end; the exit code, or 128 + the signal that ended it.
  int finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (pump(50)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the tool did not end; killed";
        ::kill(pid, SIGKILL);
        break;
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished = true;
    const std::string report = kels::testing::sanitizerReport(errors);
    EXPECT_TRUE(report.empty()) << "the tool wrote a sanitizer report: " << report << "\n"
                                << errors;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output;
  std::string errors;

 private:
  // Reads what is there within `timeoutMs`; false once both streams have ended.
  bool pump(int timeoutMs) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (outFd < 0 && errFd < 0) return false;
    if (::poll(fds, 2, timeoutMs) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? output : errors).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? outFd : errFd) = -1;
      }
    }
    return outFd >= 0 || errFd >= 0;
  }

  pid_t pid = -1;
  int input = -1;
  int outFd = -1;
  int errFd = -1;
  bool finished = false;
};

}  // namespace bootrom_classify::testing
