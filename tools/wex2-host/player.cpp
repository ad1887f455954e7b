#include "player.h"

#include <thread>
#include <type_traits>

#include "ao_control.h"
#include "broker_directory.h"

namespace wex2host {

namespace sim = zib::iface::quoni::sim;
using zib::iface::wex2::Phase;

namespace {

constexpr const char* kClientName = "wex2-host";

// An observer that reports every update it receives under its scenario name.
class PrintingObserver final : public zib::iface::kelimaintenance::IMaintenanceObserver {
 public:
  PrintingObserver(std::string id, Reporter& reporter) : id_(std::move(id)), reporter_(reporter) {}
  void update(bool value) override { reporter_.update(id_, value); }

 private:
  const std::string id_;
  Reporter& reporter_;
};

nlohmann::json argumentsOf(const sim::Event& e) {
  switch (e.callback) {
    case sim::Callback::connectionLost:
    case sim::Callback::startupEvent7:
      return nlohmann::json::array();
    case sim::Callback::connectionStatusChanged:
    case sim::Callback::connectionModeChanged:
      return {e.value};
    case sim::Callback::startupEvent6:
      return {e.value, e.text};
    default:
      return {e.value != 0};
  }
}

}  // namespace

bool Player::play(const std::vector<ScenarioLine>& lines) {
  for (const auto& line : lines) {
    if (!run(line.command)) return false;
  }
  return true;
}

bool Player::run(const Command& command) {
  return std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, PhaseCommand>) {
          return runPhase(c.phase);
        } else if constexpr (std::is_same_v<C, AllPhasesCommand>) {
          for (auto phase : zib::iface::wex2::kPhaseOrder) {
            if (!ran_.count(phase) && !runPhase(phase)) return false;
          }
        } else if constexpr (std::is_same_v<C, SubscribeCommand>) {
          subscribe(c.observer);
        } else if constexpr (std::is_same_v<C, QueryCommand>) {
          query();
        } else if constexpr (std::is_same_v<C, EngineCommand>) {
          engine(c.event);
        } else if constexpr (std::is_same_v<C, SettleCommand>) {
          settle();
        } else if constexpr (std::is_same_v<C, SleepCommand>) {
          std::this_thread::sleep_for(std::chrono::milliseconds(c.milliseconds));
        }
        return true;
      },
      command);
}

bool Player::runPhase(Phase phase) {
  ran_.insert(phase);
  const auto run = zib::iface::wex2::runPhase(module_, phase, timeout_);
  reporter_.phase(zib::iface::wex2::phaseName(phase), run.confirmed,
                  static_cast<double>(run.elapsed.count()) / 1000.0);
  if (!run.confirmed) unconfirmed_ = phase;
  return run.confirmed;
}

void Player::subscribe(const std::string& id) {
  auto broker = zib::iface::kelimaintenance::registeredBroker();
  if (!broker) {
    reporter_.note("subscribe " + id + ": no maintenance broker is registered");
    return;
  }
  auto& observer = observers_[id];
  if (!observer) observer = std::make_shared<PrintingObserver>(id, reporter_);
  broker->subscribe(kClientName, observer);
  reporter_.subscribe(id);
}

void Player::query() {
  auto broker = zib::iface::kelimaintenance::registeredBroker();
  auto server = broker ? broker->getServer(kClientName) : nullptr;
  if (!server) {
    reporter_.note("query: no maintenance server is registered");
    return;
  }
  reporter_.query(server->query());
}

void Player::engine(const sim::Event& event) {
  reporter_.engine(sim::callbackName(event.callback), argumentsOf(event));
  sim::EngineSimulator::instance().deliver(event);
}

void Player::settle() {
  if (!waitIdle()) reporter_.note("settle: still busy after the time-out");
}

bool Player::waitIdle() {
  // Deliveries first: they post to the active object, whose tasks post nothing back.
  return sim::EngineSimulator::instance().waitDelivered(timeout_) &&
         zib::iface::ao::control::waitAllIdle(timeout_);
}

bool Player::moduleLetGo() {
  // Idle first, also for a module that stays: what the scenario set off is reported.
  if (!waitIdle() || module_.confirmationCount(Phase::terminateModule) == 0) return false;
  const auto& engine = sim::EngineSimulator::instance();
  for (const auto& s : engine.sessions()) {
    if (s.open) return false;
  }
  for (const auto& r : engine.registrations()) {
    if (!r.released) return false;
  }
  return zib::iface::kelimaintenance::registeredBroker() == nullptr;
}

}  // namespace wex2host
