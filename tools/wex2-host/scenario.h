// A scenario for the host program: one command a line, `#` starts a comment, blank
// lines are ignored. The whole text is checked before anything runs.
//
//   phase NAME | phases | subscribe ID | query | settle | sleep MS
//   engine status N | engine mode N | engine lost | engine startupK ARGS
//   expect ... (expectation.h)
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine_simulator.h"
#include "expectation.h"
#include "imodule.h"

namespace wex2host {

struct PhaseCommand {
  zib::iface::wex2::Phase phase;
};
struct AllPhasesCommand {};
struct SubscribeCommand {
  std::string observer;
};
struct QueryCommand {};
struct EngineCommand {
  zib::iface::quoni::sim::Event event;
};
struct SettleCommand {};
struct SleepCommand {
  int milliseconds;
};
struct ExpectCommand {
  Expectation expectation;
};

using Command = std::variant<PhaseCommand, AllPhasesCommand, SubscribeCommand, QueryCommand,
                             EngineCommand, SettleCommand, SleepCommand, ExpectCommand>;

struct ScenarioLine {
  int number;
  Command command;
};

struct ScenarioError {
  int line;
  std::string message;
};

struct ParsedScenario {
  std::vector<ScenarioLine> lines;
  std::vector<ScenarioError> errors;
};

ParsedScenario parseScenario(const std::string& text);

// The story ./run.sh tells: an observer follows the engine link through every phase.
extern const char* const kDefaultScenario;

}  // namespace wex2host
