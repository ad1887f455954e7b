// Plays a scenario against a loaded module: phases through the module's handle,
// subscriptions and queries as a maintenance client of the registered broker, engine
// callbacks through the engine link simulator.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "imodule.h"
#include "kelimaintenance.h"
#include "reporter.h"
#include "scenario.h"

namespace wex2host {

class Player {
 public:
  Player(zib::iface::wex2::IModule& module, Reporter& reporter, std::chrono::milliseconds timeout)
      : module_(module), reporter_(reporter), timeout_(timeout) {}

  // False when a phase was not confirmed in time; the run ends there.
  bool play(const std::vector<ScenarioLine>& lines);
  // Whether the module may be unloaded now: it confirmed terminateModule, every
  // delivery and every task has run, and neither the engine link nor the maintenance
  // library holds any of its objects. Waits up to the time-out for the work to end,
  // whether the module terminated or not.
  bool moduleLetGo();
  // The phase that was not confirmed, after play() returned false.
  zib::iface::wex2::Phase unconfirmed() const { return unconfirmed_; }

 private:
  bool run(const Command& command);
  bool runPhase(zib::iface::wex2::Phase phase);
  void subscribe(const std::string& id);
  void query();
  void engine(const zib::iface::quoni::sim::Event& event);
  void settle();
  bool waitIdle();

  zib::iface::wex2::IModule& module_;
  Reporter& reporter_;
  const std::chrono::milliseconds timeout_;
  std::set<zib::iface::wex2::Phase> ran_;
  zib::iface::wex2::Phase unconfirmed_{};
  std::map<std::string, std::shared_ptr<zib::iface::kelimaintenance::IMaintenanceObserver>>
      observers_;
};

}  // namespace wex2host
