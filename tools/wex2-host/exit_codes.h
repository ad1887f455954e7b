// The host program's exit codes, one for each way a run can end, and the one list of
// their meanings, which --help prints.
#pragma once

namespace wex2host {

enum ExitCode : int {
  kOk = 0,
  kScenarioFailed = 1,   // an expectation was not met, or --strict found a fault
  kUsage = 2,            // bad command line or scenario
  kNotConfirmed = 3,     // a phase was not confirmed within the time-out
  kLibraryNotFound = 4,  // the module library could not be loaded
  kNoEntryPoint = 5,     // the library does not export GetWex2Module
  kUnknownModule = 6,    // GetWex2Module knows no module of that name
};

struct ExitCodeMeaning {
  ExitCode code;
  const char* meaning;
};

inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {kOk, "the scenario ran, every phase confirmed, every expectation met"},
    {kScenarioFailed, "the scenario failed: an expectation was not met, or --strict found a fault"},
    {kUsage, "bad command line, or a scenario with an error (nothing runs)"},
    {kNotConfirmed, "a phase was not confirmed within the time-out (the phase is named)"},
    {kLibraryNotFound, "the module library could not be loaded"},
    {kNoEntryPoint, "the library does not export GetWex2Module"},
    {kUnknownModule, "the entry point knows no module of that name"},
};

}  // namespace wex2host
