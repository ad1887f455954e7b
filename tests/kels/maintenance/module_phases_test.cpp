// The work of the module's seven phases on its State, Server and EngineClient, on an
// active object whose tasks run when the test says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broker_directory.h"
#include "engine_simulator.h"
#include "fatal_diagnostic.h"
#include "imodule.h"
#include "manual_active_object.h"
#include "mav_control.h"
#include "module.h"
#include "recording_observer.h"

namespace {

using kels::testing::ManualActiveObject;
using kels::testing::RecordingObserver;
using zib::iface::kelimaintenance::IMaintenanceBroker;
using zib::iface::kelimaintenance::registeredBroker;
using zib::iface::kelimaintenance::RegistrationEvent;
using zib::iface::kelimaintenance::registrationHistory;
using zib::iface::quoni::sim::Callback;
using zib::iface::quoni::sim::EngineSimulator;
using zib::iface::wex2::IModule;
using zib::iface::wex2::Phase;
using zib::iface::wex2::phaseName;
using zib::telvik::kels::maintenance::Module;
using zib::telvik::kels::maintenance::Server;
using zib::telvik::kels::maintenance::State;

EngineSimulator& engine() { return EngineSimulator::instance(); }

// Holds a Module on a manual active object and calls its phases as the host would. No phase runs
// by itself except the terminate in TearDown, so each test begins with a module that has no
// working objects yet.
struct ModulePhasesTest : ::testing::Test {
  void SetUp() override { engine().reset(); }
  void TearDown() override {
    // Withdraws a Server that the test left registered, so that the next test does not find it.
    // Where the test has already terminated or never initialised, the phase only reports its
    // missing object.
    run(Phase::terminateModule);
    engine().reset();
  }

  // Goes through the framework's lookup by name instead of the module member, because callPhase
  // and the confirmation counts belong to the handle.
  IModule& handle() { return *zib::iface::wex2::Module::GetModule("KELS_MAINTENANCE"); }

  // Calls the phase, runs its task, and tells whether it was confirmed.
  bool run(Phase phase) {
    // Confirmations add up over calls, so the count is compared with the one before. Exactly one
    // more gives true; none or two give false.
    const auto before = handle().confirmationCount(phase);
    handle().callPhase(phase);
    ao->runAll();
    return handle().confirmationCount(phase) == before + 1;
  }

  // Subscribes through the registered broker, as a party of the host does.
  std::shared_ptr<RecordingObserver> subscribe() {
    auto observer = std::make_shared<RecordingObserver>();
    registeredBroker()->subscribe("test", observer);
    // The subscription is a posted task, so the observer is in the State's list only after this
    // run.
    ao->runAll();
    return observer;
  }

  void report(Callback callback) {
    // The value 0 does not matter, since the client takes any status or mode report as a
    // connection.
    engine().deliverNow({callback, 0, {}});
    ao->runAll();
  }

  // Must stand before the module, which is built from it. Members are destroyed in reverse order,
  // so the module goes before the fixture's reference to its active object.
  std::shared_ptr<ManualActiveObject> ao = std::make_shared<ManualActiveObject>(true);
  Module module{ao};
};

TEST_F(ModulePhasesTest, EachPhaseDoesItsWorkOnTheObjectsThatInitialiseMade) {
  mav::Recorder recorder;
  ASSERT_TRUE(run(Phase::initModule));
  ASSERT_TRUE(run(Phase::registerModule));
  auto broker = registeredBroker();
  ASSERT_NE(broker, nullptr);
  EXPECT_TRUE(broker->getServer("test")->query());
  // Subscribed before the link opens, so that the first report is heard. Subscribing itself tells
  // the observer nothing, which is why one true is expected below.
  auto observer = subscribe();

  ASSERT_TRUE(run(Phase::connectModule));
  ASSERT_EQ(engine().sessions().size(), 1u);
  EXPECT_EQ(engine().sessions()[0].clientName, "KELS_MAINTENANCE");
  report(Callback::connectionStatusChanged);
  EXPECT_EQ(observer->values, (std::vector<bool>{true}));

  ASSERT_TRUE(run(Phase::prepareModule));  // the value once more, unchanged
  EXPECT_EQ(observer->values, (std::vector<bool>{true, true}));

  ASSERT_TRUE(run(Phase::stopModule));  // the observer is dropped
  // The client is still connected here and the loss is still delivered, but the State's list is
  // empty, so nobody hears of it.
  report(Callback::connectionLost);
  EXPECT_EQ(observer->values, (std::vector<bool>{true, true}));

  ASSERT_TRUE(run(Phase::disconnectModule));
  EXPECT_TRUE(engine().sessions()[0].closed);
  EXPECT_TRUE(engine().registrations()[0].released);

  ASSERT_TRUE(run(Phase::terminateModule));
  EXPECT_EQ(registeredBroker(), nullptr);
  EXPECT_EQ(registrationHistory().back().kind, RegistrationEvent::Kind::Unregister);
  // The local broker pointer has kept the Server alive past its withdrawal, so its address can
  // still be compared with the one in the history.
  EXPECT_EQ(registrationHistory().back().broker, broker.get());
  for (const auto& r : recorder.records()) {
    // Only fatal records count against the run; trace records may be present.
    EXPECT_NE(r.kind, mav::Record::Kind::Fatal) << r.message;
  }
}

// The phases that use the objects made by initModule. That phase is left out because it would
// create them and spoil the check.
const Phase kWorkingPhases[] = {Phase::registerModule,   Phase::connectModule,
                                Phase::prepareModule,    Phase::stopModule,
                                Phase::disconnectModule, Phase::terminateModule};

// Runs each phase that needs the working objects and checks that it says so once,
// skips its work and is confirmed all the same.
void expectEachSkipsItsWorkAndIsConfirmed(ModulePhasesTest& t) {
  for (auto phase : kWorkingPhases) {
    SCOPED_TRACE(phaseName(phase));
    // A recorder for each phase, so that ElementsAre demands exactly one record from it. For
    // stopModule the text is "stopModule without its working object: the work is skipped".
    mav::Recorder recorder;
    EXPECT_TRUE(t.run(phase));
    EXPECT_THAT(recorder.records(), ::testing::ElementsAre(kels::testing::IsFatalDiagnostic(
                                        "zib::telvik::kels::maintenance::Module::runPhase",
                                        std::string(phaseName(phase)) +
                                            " without its working object: the work is skipped")));
  }
  EXPECT_TRUE(engine().sessions().empty()) << "nothing connected";
}

TEST_F(ModulePhasesTest, APhaseBeforeInitialiseSkipsItsWorkSaysSoAndIsConfirmed) {
  // The history is not emptied between tests, so its size is compared with the earlier one and not
  // with zero.
  const auto history = registrationHistory().size();
  expectEachSkipsItsWorkAndIsConfirmed(*this);
  EXPECT_EQ(registrationHistory().size(), history) << "nothing registered or withdrawn";
}

TEST_F(ModulePhasesTest, APhaseAfterTerminateSkipsItsWorkSaysSoAndIsConfirmed) {
  ASSERT_TRUE(run(Phase::initModule));
  // Terminate lets go of the working objects, which leaves the module answering as it did before
  // initModule.
  ASSERT_TRUE(run(Phase::terminateModule));
  const auto history = registrationHistory().size();
  expectEachSkipsItsWorkAndIsConfirmed(*this);
  EXPECT_EQ(registrationHistory().size(), history);
}

TEST_F(ModulePhasesTest, ConnectOrDisconnectRepeatedAfterDisconnectIsReportedAndConfirmed) {
  ASSERT_TRUE(run(Phase::initModule));
  ASSERT_TRUE(run(Phase::connectModule));
  ASSERT_TRUE(run(Phase::disconnectModule));
  mav::Recorder recorder;
  // The disconnect phase keeps the used client. Both repeated phases therefore find their working
  // object, and the reports come from EngineClient and not from Module::runPhase.
  EXPECT_TRUE(run(Phase::disconnectModule));
  EXPECT_TRUE(run(Phase::connectModule));
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].function, "zib::telvik::kels::maintenance::EngineClient::disconnect");
  EXPECT_EQ(records[1].function, "zib::telvik::kels::maintenance::EngineClient::connect");
  EXPECT_EQ(engine().sessions().size(), 1u);
}

TEST_F(ModulePhasesTest, ASecondInitialiseReplacesTheWorkingObjects) {
  ASSERT_TRUE(run(Phase::initModule));
  ASSERT_TRUE(run(Phase::registerModule));
  // Held weakly, because a strong pointer would itself keep the first Server alive and the check
  // for its end would fail.
  std::weak_ptr<IMaintenanceBroker> first = registeredBroker();
  auto early = subscribe();
  // The first Server has two holders that let go in turn: this phase replaces the module's
  // reference, and the registration after it replaces the library's.
  ASSERT_TRUE(run(Phase::initModule));
  ASSERT_TRUE(run(Phase::registerModule));  // the library lets go of the first Server
  EXPECT_TRUE(first.expired()) << "the module still held its first Server";

  ASSERT_TRUE(run(Phase::connectModule));
  auto late = subscribe();
  // The client now in use feeds the second State only. The late observer is in that State's list
  // and hears true; the early one is in the first State's list and hears nothing.
  report(Callback::connectionModeChanged);
  EXPECT_TRUE(early->values.empty()) << "it belongs to the first State";
  EXPECT_EQ(late->values, (std::vector<bool>{true}));
  ASSERT_TRUE(run(Phase::disconnectModule));
}

TEST_F(ModulePhasesTest, TerminateReleasesTheEngineClientBeforeTheServerWithdraws) {
  ASSERT_TRUE(run(Phase::initModule));
  ASSERT_TRUE(run(Phase::registerModule));
  ASSERT_TRUE(run(Phase::connectModule));  // and no disconnect: the release shows
  std::vector<std::string> order;
  // Called by the simulator in the middle of terminate. If the last event in the history is still
  // a Register when the client's registration is released, the client went first; an Unregister
  // would mean that the Server had already withdrawn.
  engine().setJournal([&](const std::string& line) {
    if (line.find("start-up registration of KELS_MAINTENANCE released") == std::string::npos) {
      return;
    }
    const bool withdrawn = registrationHistory().back().kind == RegistrationEvent::Kind::Unregister;
    order.push_back(withdrawn ? "engine client after withdrawal" : "engine client");
  });
  ASSERT_TRUE(run(Phase::terminateModule));
  // Added once the phase is over, so it is the second entry if the release was seen exactly once.
  order.push_back(registeredBroker() ? "still registered" : "withdrawn");
  EXPECT_EQ(order, (std::vector<std::string>{"engine client", "withdrawn"}));
  EXPECT_FALSE(engine().sessions()[0].closed) << "terminate does not disconnect";
}

// Does without the fixture, whose TearDown would run terminate. The inner scope destroys the
// Module while its Server is still registered.
TEST(ModuleUnload, WithoutTerminateTheModuleLetsGoButLeavesTheServerRegistered) {
  engine().reset();
  auto ao = std::make_shared<ManualActiveObject>(true);
  {
    Module module(ao);
    auto& h = *zib::iface::wex2::Module::GetModule("KELS_MAINTENANCE");
    h.callPhase(Phase::initModule);
    h.callPhase(Phase::registerModule);
    ao->runAll();
  }
  auto broker = registeredBroker();
  ASSERT_NE(broker, nullptr) << "the registration was withdrawn";
  EXPECT_TRUE(broker->getServer("test")->query());
  EXPECT_EQ(registrationHistory().back().kind, RegistrationEvent::Kind::Register);
  // The library's reference is all that is left; withdraw it to leave a clean broker.
  std::make_shared<Server>(ao, std::make_shared<State>(ao))->unregisterServer();
}

}  // namespace
