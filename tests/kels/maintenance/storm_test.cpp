// Many link threads and many parties of the host at once. The module runs on an active
// object of its own; beside it, a witness engine link client on the same active object
// notes every callback it is handed, so that the test can tell each callback from the
// others. The events come in rounds of one kind each (a connection report, or a lost
// connection), so that every round makes exactly one change of the maintenance state,
// however the link threads interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ao_control.h"
#include "broker_directory.h"
#include "engine_simulator.h"
#include "imodule.h"
#include "module.h"
#include "quon_client.h"

namespace {

using namespace std::chrono_literals;
using zib::iface::ao::IActiveObject;
using zib::iface::kelimaintenance::IMaintenanceObserver;
using zib::iface::kelimaintenance::registeredBroker;
using zib::iface::quoni::ConnectionMode;
using zib::iface::quoni::ConnectionStatus;
using zib::iface::quoni::sim::Callback;
using zib::iface::quoni::sim::EngineSimulator;
using zib::iface::wex2::Phase;
using zib::telvik::kels::QuonClient;

constexpr int kLinks = 4;
constexpr int kRounds = 20;
constexpr int kPerLinkAndRound = 50;
constexpr int kParties = 4;
constexpr int kObserversPerParty = 2;
constexpr int kQueriesPerObserver = 20;
constexpr std::int32_t kSeqBase = 1000000;  // a report's value: link * kSeqBase + sequence

EngineSimulator& engine() { return EngineSimulator::instance(); }

// Everything below is touched on the active object's thread only, and read by the test
// once that thread is idle.
struct Changes {
  std::vector<bool> values;  // every change of the state, in order
};

// Heard first of all observers at each change: it numbers the changes.
struct Reference final : IMaintenanceObserver {
  explicit Reference(Changes& c) : changes(c) {}
  void update(bool value) override { changes.values.push_back(value); }
  Changes& changes;
};

// Notes the number of each change it hears, and whether it heard it on the right thread.
struct Observer final : IMaintenanceObserver {
  Observer(int subscribedIn, const Changes& c, IActiveObject& ao)
      : round(subscribedIn), changes(c), activeObject(ao) {}
  void update(bool value) override {
    heard.emplace_back(static_cast<int>(changes.values.size()) - 1, value);
    onAoThread = onAoThread && activeObject.isAoThread();
  }
  const int round;
  const Changes& changes;
  IActiveObject& activeObject;
  std::vector<std::pair<int, bool>> heard;  // change number, value
  bool onAoThread = true;
};

// The witness's notes: per link thread, the sequence numbers of the reports in the order
// their handlers ran, and how many lost connections it was told.
struct Witness {
  std::vector<std::vector<int>> reports = std::vector<std::vector<int>>(kLinks);
  int lost = 0;
  void report(std::int32_t value) { reports.at(value / kSeqBase).push_back(value % kSeqBase); }
};

std::size_t tasksRun(const std::string& name) {
  for (const auto& s : zib::iface::ao::control::liveStats()) {
    if (s.name == name) return s.ran;
  }
  return 0;
}

bool settle() { return engine().waitDelivered(10s) && zib::iface::ao::control::waitAllIdle(10s); }

TEST(Storm, EveryCallbackIsHandledOnceAndEveryObserverHearsExactlyTheChangesInOrder) {
  engine().reset();
  const std::string aoName = "KELS_MAINTENANCE storm";
  auto ao = zib::iface::ao::IObjectFactory::GetObjectFactory()->createActiveObject(aoName);
  zib::telvik::kels::maintenance::Module module(ao);
  auto& host = *zib::iface::wex2::Module::GetModule("KELS_MAINTENANCE");
  for (auto p : {Phase::initModule, Phase::registerModule, Phase::connectModule}) {
    ASSERT_TRUE(runPhase(host, p, 10s).confirmed);
  }
  auto broker = registeredBroker();
  ASSERT_NE(broker, nullptr);

  Changes changes;
  Witness witness;
  std::shared_ptr<QuonClient> witnessClient;
  ao->post([&] {
    witnessClient = std::make_shared<QuonClient>(ao);
    witnessClient->wex2_connect("WITNESS");
    witnessClient->setConnectionStatusHandler([&](ConnectionStatus s) { witness.report(s); });
    witnessClient->setConnectionModeHandler([&](ConnectionMode m) { witness.report(m); });
    witnessClient->setConnectionLostHandler([&] { ++witness.lost; });
  });
  broker->subscribe("reference", std::make_shared<Reference>(changes));
  ASSERT_TRUE(settle());
  const std::size_t tasksBefore = tasksRun(aoName);

  std::vector<std::shared_ptr<Observer>> observers;
  std::vector<int> sequence(kLinks, 0);
  std::atomic<int> yes{0};
  for (int round = 0; round < kRounds; ++round) {
    const bool reports = round % 2 == 0;
    // The parties subscribe and ask while the round's events flow.
    std::vector<std::shared_ptr<Observer>> roundObservers;
    for (int i = 0; i < kParties * kObserversPerParty; ++i) {
      roundObservers.push_back(std::make_shared<Observer>(round, changes, *ao));
    }
    std::vector<std::thread> parties;
    for (int p = 0; p < kParties; ++p) {
      parties.emplace_back([&, p] {
        for (int o = 0; o < kObserversPerParty; ++o) {
          broker->subscribe("party", roundObservers[p * kObserversPerParty + o]);
          for (int q = 0; q < kQueriesPerObserver; ++q) {
            yes += broker->getServer("party")->query() ? 1 : 0;
          }
        }
      });
    }
    for (int k = 0; k < kPerLinkAndRound; ++k) {
      for (int link = 0; link < kLinks; ++link) {
        if (reports) {
          const auto callback =
              (k + link) % 2 ? Callback::connectionStatusChanged : Callback::connectionModeChanged;
          engine().deliver({callback, link * kSeqBase + sequence[link]++, {}}, link);
        } else {
          engine().deliver({Callback::connectionLost, 0, {}}, link);
        }
      }
    }
    for (auto& t : parties) t.join();
    ASSERT_TRUE(settle()) << "round " << round;
    observers.insert(observers.end(), roundObservers.begin(), roundObservers.end());
  }

  const int callbacks = kLinks * kPerLinkAndRound * kRounds;
  // Two sessions hear each callback: the module's and the witness's. Each callback made
  // one task, each subscription one, and nothing else ran.
  const std::size_t made = engine().callbacksMade(Callback::connectionStatusChanged) +
                           engine().callbacksMade(Callback::connectionModeChanged) +
                           engine().callbacksMade(Callback::connectionLost);
  EXPECT_EQ(made, 2u * callbacks);
  EXPECT_EQ(tasksRun(aoName) - tasksBefore, made + observers.size());
  EXPECT_EQ(yes.load(), kRounds * kParties * kObserversPerParty * kQueriesPerObserver);

  // The witness's handlers were handed every callback once, each link's in its order.
  for (int link = 0; link < kLinks; ++link) {
    std::vector<int> expected(kPerLinkAndRound * kRounds / 2);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    EXPECT_EQ(witness.reports[link], expected) << "link " << link;
  }
  EXPECT_EQ(witness.lost, callbacks / 2);

  // The module's path: one change a round, alternating.
  ASSERT_EQ(changes.values.size(), static_cast<std::size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) EXPECT_EQ(changes.values[i], i % 2 == 0) << "change " << i;

  // An observer subscribed in round r hears every change from r (or r + 1, when its
  // subscription ran after the round's change) to the last, once each, in order.
  for (const auto& o : observers) {
    SCOPED_TRACE(o->round);
    EXPECT_TRUE(o->onAoThread);
    if (o->heard.empty()) {
      EXPECT_EQ(o->round, kRounds - 1);
      continue;
    }
    const int first = o->heard.front().first;
    EXPECT_TRUE(first == o->round || first == o->round + 1) << "first change " << first;
    ASSERT_EQ(o->heard.size(), static_cast<std::size_t>(kRounds - first));
    for (std::size_t i = 0; i < o->heard.size(); ++i) {
      EXPECT_EQ(o->heard[i].first, first + static_cast<int>(i));
      EXPECT_EQ(o->heard[i].second, changes.values[first + i]);
    }
  }

  ao->post([&] {
    witnessClient->wex2_disconnect();
    witnessClient.reset();
  });
  for (auto p : {Phase::stopModule, Phase::disconnectModule, Phase::terminateModule}) {
    ASSERT_TRUE(runPhase(host, p, 10s).confirmed);
  }
  ASSERT_TRUE(settle());
  engine().reset();
}

}  // namespace
