// Runs a command line through the shell and returns its exit code and what it wrote on
// standard output and standard error, for tests of the command-line tools. A program
// whose output holds a sanitizer's report fails the calling test, whatever its exit
// code: a fault found at exit does not always change it.
//
//   auto r = kels::testing::runProgram(kHost + " " + kModule);
//   EXPECT_EQ(r.exitCode, 0) << r.output;
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sanitizer_reports.h"
#include "under_sanitizer.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace kels::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// The line of `output` that opens a sanitizer's report, or an empty text.
inline std::string sanitizerReport(const std::string& output) {
  for (const char* opening : kSanitizerReports) {
    const auto at = output.find(opening);
    if (at == std::string::npos) continue;
    const auto start = output.rfind('\n', at);
    const auto from = start == std::string::npos ? 0 : start + 1;
    return output.substr(from, output.find('\n', at) - from);
  }
  return {};
}

inline ProgramResult runProgram(const std::string& commandLine) {
  ProgramResult result;
#if defined(_WIN32)
  FILE* pipe = _popen((commandLine + " 2>&1").c_str(), "r");
#else
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
#endif
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
#if defined(_WIN32)
  result.exitCode = _pclose(pipe);
#else
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  if (const auto report = sanitizerReport(result.output); !report.empty()) {
    ADD_FAILURE() << commandLine << "\nwrote a sanitizer report: " << report << "\n"
                  << result.output;
  }
  return result;
}

}  // namespace kels::testing
