// Runs a command line through the shell and returns its exit code and what it wrote on
// standard output and standard error, for tests of the command-line tools.
#pragma once

#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace kels::testing {

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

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
  return result;
}

}  // namespace kels::testing
