// The host program's command line: its options, their checks and --help.
//
//   int exitCode = 0;
//   auto options = parseCommandLine(argc, argv, exitCode);
//   if (!options) return exitCode;  // --help was written, or a usage error told
//
// A usage error is written to standard error as "wex2-host: WHAT" and a pointer to
// --help, and ends the run with kUsage; --help begins with the usage line.
#pragma once

#include <optional>
#include <string>

namespace wex2host {

inline constexpr const char* kProgramName = "wex2-host";

struct Options {
  std::string library;
  std::string moduleName = "KELS_MAINTENANCE";
  std::string scenario;
  std::string traceLevels;
  bool json = false;
  bool verbose = false;
  bool strict = false;
  int timeoutMs = 5000;
};

std::optional<Options> parseCommandLine(int argc, char** argv, int& exitCode);

}  // namespace wex2host
