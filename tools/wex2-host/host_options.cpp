#include "host_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "build_version.h"
#include "exit_codes.h"

namespace wex2host {

namespace {

constexpr const char* kAbout =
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
observer receives is printed with its ID. An engine event with no session (or,
for startupK, no start-up registration) to receive it is shown as not delivered.

Expectations, checked as a test would:
  expect update ID true|false   the observer ID was told that value
  expect query true|false       a query was answered so
  expect fatal "TEXT"           a fatal diagnostic whose message holds TEXT
  expect phase NAME             that phase was confirmed
  expect nothing                no observer was told anything, no fatal diagnostic
  expect unloaded | kept        (last line) the module was unloaded, or kept loaded
A run of expect lines is checked when the host reaches it, after waiting as
settle does: against what happened since the previous run of expect lines (or
the start), in the order written, other happenings allowed between them. A failed
expectation is told as FILE:LINE, what was expected and what happened instead.

At the end the host waits until the module is idle. It unloads the module only
when it confirmed terminateModule and nothing of it is held any more; otherwise
the module stays loaded and the host ends without ending its global objects.

Exit codes:)";

std::string helpFooter() {
  std::string text = kAbout;
  for (const auto& e : kExitCodeMeanings) {
    text += "\n  " + std::to_string(e.code) + "  " + e.meaning;
  }
  return text;
}

// The longest wait for one confirmation: an hour.
constexpr int kMaxTimeoutMs = 3600000;

CLI::Validator timeoutCheck() {
  return CLI::Validator(
      [](const std::string& value) -> std::string {
        int ms = 0;
        if (CLI::detail::lexical_cast(value, ms) && ms >= 1 && ms <= kMaxTimeoutMs) return {};
        return "'" + value + "' is not a time-out: give 1 to " + std::to_string(kMaxTimeoutMs) +
               " milliseconds";
      },
      "MS 1-" + std::to_string(kMaxTimeoutMs));
}

void declareOptions(CLI::App& app, Options& options) {
  app.add_option("library", options.library, "path of the module library to load")->required();
  app.add_option("--scenario", options.scenario, "scenario file to play, - for standard input");
  app.add_flag("--json", options.json, "write JSON Lines, one object per happening");
  app.add_flag("--verbose", options.verbose,
               "also show what the module did to the engine link (sessions, registrations)");
  app.add_flag("--strict", options.strict,
               "a fatal diagnostic, a module kept loaded at the end or an engine event not "
               "delivered fails the scenario");
  app.add_option("--trace", options.traceLevels,
                 "trace levels to turn on in the logging library, e.g. 1 or 1,2");
  app.add_option("--module", options.moduleName, "module name to ask the entry point for")
      ->capture_default_str();
  app.add_option("--timeout", options.timeoutMs, "milliseconds to wait for each confirmation")
      ->check(timeoutCheck())
      ->capture_default_str();
}

}  // namespace

std::optional<Options> parseCommandLine(int argc, char** argv, int& exitCode) {
  Options options;
  // No description before the usage: --help begins with the usage line.
  CLI::App app{"", kProgramName};
  // Same options on every platform: on Windows CLI11 would also take "/x" for an option,
  // and so swallow an absolute path such as Wine's "/home/.../module.dll".
  app.allow_windows_style_options(false);
  app.footer(helpFooter());
  app.set_version_flag("--version", std::string(kProgramName) + " " + kels_build::kVersionText);
  declareOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, and any other option that only informs
      exitCode = app.exit(e);
      return std::nullopt;
    }
    std::cerr << kProgramName << ": " << e.what() << "\nRun '" << kProgramName
              << " --help' for usage.\n";
    exitCode = kUsage;
    return std::nullopt;
  }
  return options;
}

}  // namespace wex2host
