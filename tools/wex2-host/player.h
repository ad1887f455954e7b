// Plays a scenario against a loaded module: phases through the module's handle,
// subscriptions and queries as a maintenance client of the registered broker, engine
// callbacks through the engine link simulator; checks its expectations, and with
// --strict what it finds wrong.
//
//   Player player(module, reporter, {timeout, strict});
//   if (!player.play(scenario.lines)) ... player.unconfirmed() was not confirmed ...
//   const auto kept = player.whyKept();   // waits until the module is idle
//   player.finish(kept);                  // the end's expectations, --strict's checks
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imodule.h"
#include "kelimaintenance.h"
#include "reporter.h"
#include "run_outcome.h"
#include "scenario.h"

namespace wex2host {

class Player {
 public:
  struct Settings {
    std::chrono::milliseconds timeout;
    bool strict = false;
  };
  Player(zib::iface::wex2::IModule& module, Reporter& reporter, Settings settings)
      : module_(module), reporter_(reporter), settings_(settings) {}

  // False when a phase was not confirmed in time; the run ends there.
  bool play(const std::vector<ScenarioLine>& lines);
  // Why the module may not be unloaded now, or nothing when it may: it confirmed
  // terminateModule, every delivery and every task has run, and neither the engine
  // link nor the maintenance library holds any of its objects. Waits up to the time-out
  // for the work to end, whether the module terminated or not.
  std::optional<std::string> whyKept();
  // Checks the expectations about the end and, with --strict, the fatal diagnostics and
  // the module kept loaded.
  void finish(const std::optional<std::string>& keptBecause);
  // The phase that was not confirmed, after play() returned false.
  zib::iface::wex2::Phase unconfirmed() const { return unconfirmed_; }
  const std::vector<FailedExpectation>& failed() const { return failed_; }
  const std::vector<std::string>& strictFailures() const { return strictFailures_; }

 private:
  bool run(const ScenarioLine& line);
  bool runPhase(zib::iface::wex2::Phase phase);
  void subscribe(const std::string& id);
  void query();
  void engine(int line, const zib::iface::quoni::sim::Event& event);
  void settle();
  bool waitIdle();
  void openWindow();
  void check(int line, const Expectation& expectation);
  void strictFailure(int line, const std::string& what);

  zib::iface::wex2::IModule& module_;
  Reporter& reporter_;
  const Settings settings_;
  std::set<zib::iface::wex2::Phase> ran_;
  zib::iface::wex2::Phase unconfirmed_{};
  std::map<std::string, std::shared_ptr<zib::iface::kelimaintenance::IMaintenanceObserver>>
      observers_;

  // The happenings a run of expect lines is checked against, and where in them the next
  // expectation looks; `seen_` counts the happenings that earlier windows held.
  std::vector<Happening> window_;
  std::size_t cursor_ = 0;
  std::size_t seen_ = 0;
  std::vector<ScenarioLine> endExpectations_;
  std::vector<FailedExpectation> failed_;
  std::vector<std::string> strictFailures_;
};

}  // namespace wex2host
