// wex2-host: loads a module library the way the host does and plays a scenario against
// it: the framework's phases, maintenance clients, and the engine link's callbacks; and
// checks the scenario's expectations, as the integrator's test.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "build_version.h"
#include "dynamic_library.h"
#include "engine_simulator.h"
#include "exit_codes.h"
#include "host_options.h"
#include "module_library.h"
#include "player.h"
#include "reporter.h"
#include "scenario.h"

namespace {

using namespace wex2host;

// Reads the whole scenario, from standard input for "-"; false with the reason when it
// cannot be opened or read (a folder, a closed standard input, a failing disk).
bool readScenario(const std::string& where, std::string& text, std::string& reason) {
  FILE* in = where == "-" ? stdin : std::fopen(where.c_str(), "rb");
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(in) != 0;
  if (failed) reason = std::strerror(errno);
  if (in != stdin) std::fclose(in);
  return !failed;
}

std::string sourceName(const Options& options) {
  if (options.scenario.empty()) return "(built-in scenario)";
  return options.scenario == "-" ? "(standard input)" : options.scenario;
}

// The scenario to play, or an exit code when it cannot be read or has errors.
int loadScenario(const Options& options, ParsedScenario& scenario) {
  std::string text = options.scenario.empty() ? kDefaultScenario : "";
  std::string reason;
  if (!options.scenario.empty() && !readScenario(options.scenario, text, reason)) {
    std::cerr << kProgramName << ": cannot read scenario " << sourceName(options) << ": " << reason
              << "\n";
    return kUsage;
  }
  scenario = parseScenario(text);
  for (const auto& e : scenario.errors) {
    std::cerr << sourceName(options) << ":" << e.line << ": " << e.message << "\n";
  }
  return scenario.errors.empty() ? kOk : kUsage;
}

int openModule(ModuleLibrary& library, const Options& options, zib::iface::wex2::IModule*& module) {
  if (auto error = library.open(options.library)) {
    if (error->failure == ModuleLibrary::Failure::NotLoadable) {
      std::cerr << kProgramName << ": cannot load module library " << options.library << ": "
                << error->detail << "\n";
      return kLibraryNotFound;
    }
    std::cerr << kProgramName << ": " << options.library << " does not export " << kEntryPointName
              << ": " << error->detail << "\n";
    return kNoEntryPoint;
  }
  module = library.entry()(options.moduleName);
  if (!module) {
    std::cerr << kProgramName << ": " << options.library << " knows no module named \""
              << options.moduleName << "\"\n";
    return kUnknownModule;
  }
  return kOk;
}

// The logging library's records join the run's output, in the order they are written.
// Where the logging settings send them to a file, they go there too; standard error,
// the default, would only repeat them.
int setUpLogging(const Options& options) {
  std::vector<int> levels;
  bool allLevels = false;
  if (!options.traceLevels.empty() &&
      !mav::parseTraceLevels(options.traceLevels, levels, allLevels)) {
    std::cerr << kProgramName << ": --trace: bad trace levels '" << options.traceLevels
              << "' (e.g. 1 or 1,2, or all)\n";
    return kUsage;
  }
  if (mav::outputSetting() == "-") mav::setOutput("off");
  if (allLevels) mav::setAllTraceLevels(true);
  if (!levels.empty()) mav::setTraceLevels(levels);
  return kOk;
}

RunOutcome outcomeOf(const Player& player, const Reporter& reporter,
                     const std::optional<std::string>& keptBecause) {
  RunOutcome outcome;
  outcome.unloaded = !keptBecause;
  outcome.keptBecause = keptBecause.value_or("");
  outcome.fatalDiagnostics = reporter.fatalDiagnostics();
  outcome.failed = player.failed();
  outcome.strictFailures = player.strictFailures();
  outcome.exitCode =
      outcome.failed.empty() && outcome.strictFailures.empty() ? kOk : kScenarioFailed;
  return outcome;
}

}  // namespace

// Anything thrown through main ends the host by std::terminate (abort). That is kept as
// it is: a catch here would change the exit status a failing run ends with.
// NOLINTNEXTLINE(bugprone-exception-escape): see above
int main(int argc, char** argv) {
  int exitCode = kOk;
  const auto options = parseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  if (int code = setUpLogging(*options); code != kOk) return code;
  ParsedScenario scenario;
  if (int code = loadScenario(*options, scenario); code != kOk) return code;

  ModuleLibrary library;
  zib::iface::wex2::IModule* module = nullptr;
  if (int code = openModule(library, *options, module); code != kOk) return code;

  Reporter reporter({stdout, stderr}, options->json, sourceName(*options));
  mav::ListenerRegistration records([&](const mav::Record& r) { reporter.record(r); });
  auto& engine = zib::iface::quoni::sim::EngineSimulator::instance();
  if (options->verbose) engine.setJournal([&](const std::string& line) { reporter.link(line); });

  Player player(*module, reporter,
                {std::chrono::milliseconds(options->timeoutMs), options->strict});
  if (!player.play(scenario.lines)) {
    const std::string phase = zib::iface::wex2::phaseName(player.unconfirmed());
    reporter.failure(0, "phase " + phase + " was not confirmed within " +
                            std::to_string(options->timeoutMs) + " ms");
    auto outcome = outcomeOf(player, reporter, "phase " + phase + " was not confirmed");
    outcome.exitCode = kNotConfirmed;
    reporter.end(outcome);
    // The phase's task, and what is queued behind it, may still run module code.
    zib::telvik::platform::endProcessKeepingLibraries(kNotConfirmed);
  }
  const auto keptBecause = player.whyKept();
  player.finish(keptBecause);
  const auto outcome = outcomeOf(player, reporter, keptBecause);
  reporter.end(outcome);
  // A module that has not terminated may still be reached by the host's libraries and
  // have work queued: it stays loaded, and nothing of it ends, until the process ends.
  if (keptBecause) zib::telvik::platform::endProcessKeepingLibraries(outcome.exitCode);
  engine.setJournal(nullptr);
  library.close();
  return outcome.exitCode;
}
