// How a run ended, as its closing record tells it: whether the module was unloaded,
// how many fatal diagnostics there were, which expectations failed, what --strict found,
// and the exit code.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wex2host {

struct FailedExpectation {
  int line = 0;
  std::string expected;  // as describe(Expectation) says it
};

struct RunOutcome {
  bool unloaded = false;
  std::string keptBecause;  // when not unloaded
  std::size_t fatalDiagnostics = 0;
  std::vector<FailedExpectation> failed;
  std::vector<std::string> strictFailures;  // with --strict
  int exitCode = 0;
};

}  // namespace wex2host
