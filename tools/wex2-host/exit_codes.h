// The host program's exit codes, one for each way a run can fail.
#pragma once

namespace wex2host {

enum ExitCode : int {
  kOk = 0,
  kUsage = 2,            // bad command line or scenario
  kNotConfirmed = 3,     // a phase was not confirmed within the time-out
  kLibraryNotFound = 4,  // the module library could not be loaded
  kNoEntryPoint = 5,     // the library does not export GetWex2Module
  kUnknownModule = 6,    // GetWex2Module knows no module of that name
};

}  // namespace wex2host
