// The module on its own active object, driven through the host's stand-ins: a party of
// the host subscribes through the registered broker, the engine link reports on a link
// thread of its own, and the observer hears of it on the module's thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "ao_control.h"
#include "broker_directory.h"
#include "engine_simulator.h"
#include "imodule.h"
#include "module.h"
#include "recording_observer.h"

namespace {

using namespace std::chrono_literals;
using kels::testing::RecordingObserver;
using zib::iface::kelimaintenance::registeredBroker;
using zib::iface::quoni::sim::Callback;
using zib::iface::quoni::sim::EngineSimulator;
using zib::iface::quoni::sim::Event;
using zib::iface::wex2::Phase;

EngineSimulator& engine() { return EngineSimulator::instance(); }

bool settle() { return engine().waitDelivered(5s) && zib::iface::ao::control::waitAllIdle(5s); }

TEST(EndToEnd, AnEngineCallbackOnALinkThreadReachesTheObserverOnTheModulesThread) {
  engine().reset();
  zib::telvik::kels::maintenance::Module module;
  const auto moduleThread = zib::iface::ao::control::creations().back().objectThread;
  auto& host = *zib::iface::wex2::Module::GetModule("KELS_MAINTENANCE");
  auto phase = [&](Phase p) { return runPhase(host, p, 5s).confirmed; };
  ASSERT_TRUE(phase(Phase::initModule));
  ASSERT_TRUE(phase(Phase::registerModule));
  ASSERT_TRUE(phase(Phase::connectModule));

  // A party of the host, on a thread of its own.
  auto observer = std::make_shared<RecordingObserver>();
  bool answer = false;
  std::thread([&] {
    auto broker = registeredBroker();
    answer = broker->getServer("party")->query();
    broker->subscribe("party", observer);
  }).join();
  EXPECT_TRUE(answer);
  ASSERT_TRUE(settle());

  engine().deliver({Callback::connectionStatusChanged, 2, {}}, 3);
  ASSERT_TRUE(settle());
  EXPECT_EQ(observer->values, (std::vector<bool>{true}));
  ASSERT_TRUE(phase(Phase::prepareModule));
  engine().deliver({Callback::connectionLost, 0, {}}, 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(observer->values, (std::vector<bool>{true, true, false}));
  for (auto thread : observer->threads) EXPECT_EQ(thread, moduleThread);

  ASSERT_TRUE(phase(Phase::stopModule));
  engine().deliver({Callback::connectionModeChanged, 1, {}}, 0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(observer->values.size(), 3u) << "told after the stop phase";

  ASSERT_TRUE(phase(Phase::disconnectModule));
  ASSERT_TRUE(phase(Phase::terminateModule));
  const auto session = engine().sessions().at(0);
  EXPECT_EQ(session.clientName, "KELS_MAINTENANCE");
  EXPECT_EQ(session.openedOn, moduleThread);
  EXPECT_EQ(session.closedOn, moduleThread);
  EXPECT_EQ(registeredBroker(), nullptr);
  engine().reset();
}

}  // namespace
