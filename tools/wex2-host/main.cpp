// wex2-host: loads a module library the way the host does and plays a scenario against
// it: the framework's phases, maintenance clients, and the engine link's callbacks.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "build_version.h"
#include "dynamic_library.h"
#include "engine_simulator.h"
#include "exit_codes.h"
#include "module_library.h"
#include "player.h"
#include "reporter.h"
#include "scenario.h"

namespace {

using namespace wex2host;

constexpr const char* kDescription =
    R"(Loads a module library with the platform's dynamic loader, looks up its
entry point GetWex2Module, asks it for the module by name, and plays a
scenario: without --scenario a built-in one that drives all fourteen phases
in the framework's order while an observer follows the engine link.

Scenario commands, one a line ('#' starts a comment, blank lines are ignored):
  phase NAME           call that phase (e.g. initModule) and wait for its confirmation
  phases               run every phase not yet run, in the framework's order
  subscribe ID         a maintenance client subscribes the observer ID to the
                       registered broker (the same ID is the same observer)
  query                a client asks the broker for the server and calls query()
  engine status N      the engine link reports connectionStatusChanged(N)
  engine mode N        ... connectionModeChanged(N)
  engine lost          ... connectionLost()
  engine startupK ARGS ... startupEventK: K 1-5 and 8 take true/false, 6 takes
                       a number and a text, 7 takes nothing
  settle               wait until the link and every active object are idle
  sleep MS             wait MS milliseconds
Engine callbacks come from the link simulator's own thread; every update an
observer receives is printed with its ID.

At the end the host waits until the module is idle. It unloads the module only
when it confirmed terminateModule and nothing of it is held any more; otherwise
the module stays loaded and the host ends without ending its global objects.

Exit codes:
  0  the scenario ran, every phase confirmed
  2  bad command line, or a scenario with an error (nothing runs)
  3  a phase was not confirmed within the time-out (the phase is named)
  4  the module library could not be loaded
  5  the library does not export GetWex2Module
  6  the entry point knows no module of that name)";

struct Options {
  std::string library;
  std::string moduleName = "KELS_MAINTENANCE";
  std::string scenario;
  std::string traceLevels;
  bool json = false;
  bool verbose = false;
  int timeoutMs = 5000;
};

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

// The longest wait for one confirmation: an hour.
constexpr int kMaxTimeoutMs = 3600000;

int parseCommandLine(int argc, char** argv, Options& options) {
  CLI::App app{kDescription, "wex2-host"};
  // Same options on every platform: on Windows CLI11 would also take "/x" for an option,
  // and so swallow an absolute path such as Wine's "/home/.../module.dll".
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("wex2-host ") + kels_build::kVersionText);
  app.add_option("library", options.library, "path of the module library to load")->required();
  app.add_option("--scenario", options.scenario, "scenario file to play, - for standard input");
  app.add_flag("--json", options.json, "write JSON Lines, one object per happening");
  app.add_flag("--verbose", options.verbose,
               "also show what the module did to the engine link (sessions, registrations)");
  app.add_option("--trace", options.traceLevels,
                 "trace levels to turn on in the logging library, e.g. 1 or 1,2");
  app.add_option("--module", options.moduleName, "module name to ask the entry point for")
      ->capture_default_str();
  app.add_option("--timeout", options.timeoutMs, "milliseconds to wait for each confirmation")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            int ms = 0;
            if (CLI::detail::lexical_cast(value, ms) && ms >= 1 && ms <= kMaxTimeoutMs) return {};
            return "'" + value + "' is not a time-out: give 1 to " + std::to_string(kMaxTimeoutMs) +
                   " milliseconds";
          },
          "MS 1-" + std::to_string(kMaxTimeoutMs)))
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return e.get_exit_code() == 0 ? code : -kUsage;
  }
  return -1;
}

int openModule(ModuleLibrary& library, const Options& options, zib::iface::wex2::IModule*& module) {
  if (auto error = library.open(options.library)) {
    if (error->failure == ModuleLibrary::Failure::NotLoadable) {
      std::cerr << "wex2-host: cannot load module library " << options.library << ": "
                << error->detail << "\n";
      return kLibraryNotFound;
    }
    std::cerr << "wex2-host: " << options.library << " does not export " << kEntryPointName << ": "
              << error->detail << "\n";
    return kNoEntryPoint;
  }
  module = library.entry()(options.moduleName);
  if (!module) {
    std::cerr << "wex2-host: " << options.library << " knows no module named \""
              << options.moduleName << "\"\n";
    return kUnknownModule;
  }
  return kOk;
}

}  // namespace

// Anything thrown through main ends the host by std::terminate (abort). That is kept as
// it is: a catch here would change the exit status a failing run ends with.
// NOLINTNEXTLINE(bugprone-exception-escape): see above
int main(int argc, char** argv) {
  Options options;
  if (int code = parseCommandLine(argc, argv, options); code != -1) return code < 0 ? -code : code;

  std::vector<int> levels;
  bool allLevels = false;
  if (!options.traceLevels.empty() &&
      !mav::parseTraceLevels(options.traceLevels, levels, allLevels)) {
    std::cerr << "wex2-host: --trace: bad trace levels '" << options.traceLevels
              << "' (e.g. 1 or 1,2, or all)\n";
    return kUsage;
  }

  std::string text = options.scenario.empty() ? kDefaultScenario : "";
  std::string reason;
  const std::string source = options.scenario.empty()  ? "(built-in scenario)"
                             : options.scenario == "-" ? "(standard input)"
                                                       : options.scenario;
  if (!options.scenario.empty() && !readScenario(options.scenario, text, reason)) {
    std::cerr << "wex2-host: cannot read scenario " << source << ": " << reason << "\n";
    return kUsage;
  }
  const auto scenario = parseScenario(text);
  for (const auto& e : scenario.errors) {
    std::cerr << source << ":" << e.line << ": " << e.message << "\n";
  }
  if (!scenario.errors.empty()) return kUsage;

  ModuleLibrary library;
  zib::iface::wex2::IModule* module = nullptr;
  if (int code = openModule(library, options, module); code != kOk) return code;

  Reporter reporter(stdout, options.json);
  // The logging library's records join the run's output, in the order they are written.
  mav::setOutput("off");
  mav::ListenerRegistration records([&](const mav::Record& r) { reporter.record(r); });
  if (allLevels) mav::setAllTraceLevels(true);
  if (!levels.empty()) mav::setTraceLevels(levels);

  auto& engine = zib::iface::quoni::sim::EngineSimulator::instance();
  if (options.verbose) engine.setJournal([&](const std::string& line) { reporter.link(line); });

  Player player(*module, reporter, std::chrono::milliseconds(options.timeoutMs));
  if (!player.play(scenario.lines)) {
    std::cerr << "wex2-host: phase " << zib::iface::wex2::phaseName(player.unconfirmed())
              << " was not confirmed within " << options.timeoutMs << " ms\n";
    // The phase's task, and what is queued behind it, may still run module code.
    zib::telvik::platform::endProcessKeepingLibraries(kNotConfirmed);
  }
  // A module that has not terminated may still be reached by the host's libraries and
  // have work queued: it stays loaded, and nothing of it ends, until the process ends.
  if (!player.moduleLetGo()) zib::telvik::platform::endProcessKeepingLibraries(kOk);
  engine.setJournal(nullptr);
  library.close();
  return kOk;
}
