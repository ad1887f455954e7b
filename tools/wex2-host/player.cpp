/*
 * Walks the scenario line by line: commands act on the module, the maintenance broker and the
 * engine simulator, while expect lines are compared with the happenings the Reporter has kept. The
 * first expect after another command waits for idle and takes the new happenings as a window; the
 * expects directly after it share that window and its cursor. Expectations about the end are set
 * aside by play() and judged in finish(), which needs the answer of whyKept(). A failed
 * expectation is recorded and the scenario goes on; an unconfirmed phase stops it.
 */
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
  // A reference, so the Reporter must outlive every observer that a broker can still call.
  Reporter& reporter_;
};

// The braces build a JSON array even for a single value, as Reporter::engine loops over the
// arguments: value 4 with text "x" becomes [4,"x"] for startupEvent6. The default case holds the
// callbacks with a flag, which the scenario parser stored as 1 or 0 and which is shown as a
// boolean again.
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

// Why no client receives the event, or nothing when one does: the session callbacks go
// to every open session, the start-up ones to every start-up registration held.
std::string noReceiverOf(const sim::Event& event) {
  const auto& engine = sim::EngineSimulator::instance();
  if (sim::isSessionCallback(event.callback)) {
    for (const auto& s : engine.sessions()) {
      if (s.open) return {};
    }
    return "no session is open";
  }
  // A released registration can still be listed, so the list being non-empty proves nothing; the
  // flag decides.
  for (const auto& r : engine.registrations()) {
    if (!r.released) return {};
  }
  return "no start-up registration is held";
}

std::vector<std::string> described(const std::vector<Happening>& window, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < window.size(); ++i) out.push_back(describe(window[i]));
  return out;
}

}  // namespace

bool Player::play(const std::vector<ScenarioLine>& lines) {
  bool inExpectations = false;
  for (const auto& line : lines) {
    const auto* expect = std::get_if<ExpectCommand>(&line.command);
    if (!expect) {
      // Any other command closes the window. In "query, expect, expect, settle, expect" the first
      // two expects share one window and the last opens a second.
      inExpectations = false;
      if (!run(line)) return false;
      continue;
    }
    if (!inExpectations) openWindow();
    inExpectations = true;
    if (isAboutTheEnd(expect->expectation)) {
      endExpectations_.push_back(line);
    } else {
      check(line.number, expect->expectation);
    }
  }
  return true;
}

// Only a phase can make this false; the other commands report their trouble and let the scenario
// go on. ExpectCommand has no branch because play() handles it before calling here.
bool Player::run(const ScenarioLine& line) {
  return std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, PhaseCommand>) {
          return runPhase(c.phase);
        } else if constexpr (std::is_same_v<C, AllPhasesCommand>) {
          for (auto phase : zib::iface::wex2::kPhaseOrder) {
            // Phases already run by name are skipped, so "phases" after "phase initModule"
            // completes the rest in kPhaseOrder.
            if (!ran_.count(phase) && !runPhase(phase)) return false;
          }
        } else if constexpr (std::is_same_v<C, SubscribeCommand>) {
          subscribe(c.observer);
        } else if constexpr (std::is_same_v<C, QueryCommand>) {
          query();
        } else if constexpr (std::is_same_v<C, EngineCommand>) {
          engine(line.number, c.event);
        } else if constexpr (std::is_same_v<C, SettleCommand>) {
          settle();
        } else if constexpr (std::is_same_v<C, SleepCommand>) {
          std::this_thread::sleep_for(std::chrono::milliseconds(c.milliseconds));
        }
        return true;
      },
      line.command);
}
bool Player::runPhase(Phase phase) {
  // Noted before the outcome is known: a phase that timed out counts as run too. Only "phases"
  // looks at this set; naming a phase twice runs it twice.
  ran_.insert(phase);
  const auto run = zib::iface::wex2::runPhase(module_, phase, settings_.timeout);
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
  // One observer object per id: a repeated "subscribe A" hands the broker the same pointer under
  // the same client name, not a second observer.
  auto& observer = observers_[id];
  if (!observer) observer = std::make_shared<PrintingObserver>(id, reporter_);
  broker->subscribe(kClientName, observer);
  reporter_.subscribe(id);
}

void Player::query() {
  auto broker = zib::iface::kelimaintenance::registeredBroker();
  auto server = broker ? broker->getServer(kClientName) : nullptr;
  // A missing broker and a missing server end in the same note. No Query happening is recorded
  // then, so the window has none from this command.
  if (!server) {
    reporter_.note("query: no maintenance server is registered");
    return;
  }
  reporter_.query(server->query());
}

void Player::engine(int line, const sim::Event& event) {
  // Looked up and reported before the delivery, so that the engine line precedes the updates it
  // sets off. The event is handed to the simulator even when nobody receives it; that counts as a
  // failure only with --strict.
  const std::string notDelivered = noReceiverOf(event);
  reporter_.engine(sim::callbackName(event.callback), argumentsOf(event), notDelivered);
  if (!notDelivered.empty()) {
    strictFailure(line, std::string("engine ") + sim::callbackName(event.callback) +
                            " was not delivered: " + notDelivered);
  }
  sim::EngineSimulator::instance().deliver(event);
}

void Player::settle() {
  if (!waitIdle()) reporter_.note("settle: still busy after the time-out");
}

// Each of the two waits gets the whole time-out, so at 5000 ms this can take about 10 seconds; the
// second is not begun when the first fails.
bool Player::waitIdle() {
  // Deliveries first: they post to the active object, whose tasks post nothing back.
  return sim::EngineSimulator::instance().waitDelivered(settings_.timeout) &&
         zib::iface::ao::control::waitAllIdle(settings_.timeout);
}

void Player::openWindow() {
  // What the commands before set off is all reported once the link and the active
  // objects are idle: the window then holds it, whatever the timing.
  if (!waitIdle()) reporter_.note("expect: still busy after the time-out");
  window_ = reporter_.happeningsFrom(seen_);
  // Each happening belongs to one window: after a first window of 3, the next starts at index 3.
  // What arrives after a time-out falls into a later window.
  seen_ += window_.size();
  cursor_ = 0;
}

void Player::check(int line, const Expectation& expectation) {
  const auto next = findMet(expectation, window_, cursor_);
  reporter_.expectation(line, describe(expectation), next.has_value(),
                        next ? std::vector<std::string>{} : described(window_, cursor_));
  if (next) {
    // Only a met expectation moves the cursor. After a miss the next expect line looks at the same
    // happenings again.
    cursor_ = *next;
  } else {
    failed_.push_back({line, describe(expectation)});
  }
}

void Player::strictFailure(int line, const std::string& what) {
  if (!settings_.strict) return;
  strictFailures_.push_back(line > 0 ? "line " + std::to_string(line) + ": " + what : what);
  reporter_.failure(line, "--strict: " + what);
}

std::optional<std::string> Player::whyKept() {
  // Idle first, also for a module that stays: what the scenario set off is reported.
  if (!waitIdle()) return "still busy after the time-out";
  // The first reason found is the one told, so the order of these checks decides the message when
  // several hold.
  if (module_.confirmationCount(Phase::terminateModule) == 0) {
    return "terminateModule was not confirmed";
  }
  const auto& engine = sim::EngineSimulator::instance();
  for (const auto& s : engine.sessions()) {
    if (s.open) return "the engine link holds its session";
  }
  for (const auto& r : engine.registrations()) {
    if (!r.released) return "the engine link holds its start-up registration";
  }
  if (zib::iface::kelimaintenance::registeredBroker()) return "its broker is still registered";
  return std::nullopt;
}

void Player::finish(const std::optional<std::string>& keptBecause) {
  const std::string end =
      keptBecause ? "the module was kept loaded: " + *keptBecause : "the module was unloaded";
  for (const auto& line : endExpectations_) {
    const auto& expectation = std::get<ExpectCommand>(line.command).expectation;
    // Both sides must agree: for a kept module "expect kept" compares false with false and is met,
    // while "expect unloaded" compares true with false and is not.
    const bool met = (expectation.kind == Expectation::Kind::Unloaded) == !keptBecause;
    reporter_.expectation(line.number, describe(expectation), met, {end});
    if (!met) failed_.push_back({line.number, describe(expectation)});
  }
  if (const auto fatal = reporter_.fatalDiagnostics()) {
    strictFailure(0, std::to_string(fatal) + " fatal diagnostics");
  }
  if (keptBecause) strictFailure(0, end);
}

}  // namespace wex2host
