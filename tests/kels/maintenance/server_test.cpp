/*
 * Checks the Server in both its roles, as the broker that is registered and as the server that
 * parties query. Queries are answered directly on the asking thread, whereas a subscription is
 * posted and reaches the State's list only when its task runs. The manual active object holds that
 * task back, so that a stop or the Server's end can be put between the two. A registration
 * outlasts the test's own reference, so the tests that register successfully also withdraw.
 */
#include "server.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "broker_directory.h"
#include "manual_active_object.h"
#include "mav_control.h"
#include "recording_observer.h"

namespace {

using kels::testing::ManualActiveObject;
using kels::testing::RecordingObserver;
using zib::iface::kelimaintenance::IMaintenanceBroker;
using zib::iface::kelimaintenance::IMaintenanceServer;
using zib::iface::kelimaintenance::registeredBroker;
using zib::iface::kelimaintenance::RegistrationEvent;
using zib::iface::kelimaintenance::registrationHistory;
using zib::telvik::kels::maintenance::Server;
using zib::telvik::kels::maintenance::State;

struct ServerTest : ::testing::Test {
  std::shared_ptr<ManualActiveObject> ao = std::make_shared<ManualActiveObject>(true);
  std::shared_ptr<State> state = std::make_shared<State>(ao);
  std::shared_ptr<Server> server = std::make_shared<Server>(ao, state);
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();

  void TearDown() override { ao->runAll(); }
};

TEST_F(ServerTest, QueryAnswersYesOnAnyThreadInEveryStateOfTheServer) {
  auto askEverywhere = [&] {
    EXPECT_TRUE(server->query());
    bool onOther = false;
    // The other thread writes onOther and the test reads it only after the join, so the two
    // accesses cannot overlap.
    std::thread([&] { onOther = server->getServer("other")->query(); }).join();
    EXPECT_TRUE(onOther);
  };
  askEverywhere();  // before registration
  server->registerServer();
  askEverywhere();
  // The answer does not follow the State's value: it is true both before and after this change.
  state->setValue(true);
  askEverywhere();
  server->unregisterServer();
  askEverywhere();
  // No step above posted a task, so the answers came straight from the calls.
  EXPECT_EQ(ao->posted(), 0u);
}

TEST_F(ServerTest, GetServerHandsOutTheServerItselfWhichOutlivesTheOtherReferences) {
  std::shared_ptr<IMaintenanceServer> fromA = server->getServer("a");
  std::shared_ptr<IMaintenanceServer> fromEmpty = server->getServer("");
  EXPECT_EQ(fromA, fromEmpty);
  // The Server has both interfaces as bases, and their addresses within the object may differ. The
  // cast picks the one that matches the pointer compared.
  EXPECT_EQ(fromA.get(), static_cast<IMaintenanceServer*>(server.get()));
  std::weak_ptr<Server> held = server;
  // From here the two pointers handed out are the only owners. The Server lives until the second
  // of them is released, which the weak pointer shows.
  server.reset();
  EXPECT_FALSE(held.expired());
  EXPECT_TRUE(fromA->query());
  fromA.reset();
  fromEmpty.reset();
  EXPECT_TRUE(held.expired());
}

TEST_F(ServerTest, RegistrationMakesTheServerTheBrokerUntilItWithdraws) {
  // Earlier tests may have left events in the history. This test's own begin at index before: the
  // Register is there and the Unregister follows at before + 1.
  const auto before = registrationHistory().size();
  server->registerServer();
  EXPECT_EQ(registeredBroker().get(), static_cast<IMaintenanceBroker*>(server.get()));
  server->unregisterServer();
  EXPECT_EQ(registeredBroker(), nullptr);

  const auto history = registrationHistory();
  ASSERT_EQ(history.size(), before + 2);
  EXPECT_EQ(history[before].kind, RegistrationEvent::Kind::Register);
  EXPECT_EQ(history[before].broker, static_cast<IMaintenanceBroker*>(server.get()));
  EXPECT_EQ(history[before + 1].kind, RegistrationEvent::Kind::Unregister);
  EXPECT_EQ(history[before + 1].broker, static_cast<IMaintenanceBroker*>(server.get()));
}

TEST_F(ServerTest, TheServersEndDoesNotWithdrawItsRegistration) {
  server->registerServer();
  std::weak_ptr<Server> held = server;
  // Gives up the test's reference only. The library still shares ownership, so the Server lives on
  // and stays the registered broker.
  server.reset();
  ASSERT_FALSE(held.expired()) << "the library holds it";
  auto broker = registeredBroker();
  EXPECT_EQ(broker.get(), static_cast<IMaintenanceBroker*>(held.lock().get()));
  // Withdrawing is the Server's own business; ask it through a new one to clean up.
  std::make_shared<Server>(ao, state)->unregisterServer();
}

// A Server on the stack has no shared_ptr owning it. Registering and getServer must share
// ownership of the Server and therefore throw; query needs no owner and still answers.
TEST(ServerWithoutOwner, RegisteringOrHandingItselfOutFailsWithBadWeakPointer) {
  auto ao = std::make_shared<ManualActiveObject>(true);
  Server server(ao, std::make_shared<State>(ao));
  EXPECT_THROW(server.registerServer(), std::bad_weak_ptr);
  EXPECT_THROW(server.getServer("x"), std::bad_weak_ptr);
  EXPECT_TRUE(server.query());
}

TEST_F(ServerTest, SubscribePostsTheAdditionAndReturnsBeforeTheObserverIsInTheList) {
  mav::Recorder recorder;
  // From another thread: the State is not touched there, so its guard stays silent.
  std::thread([&] { server->subscribe("client", observer); }).join();
  EXPECT_EQ(ao->posted(), 1u);
  // Tells everyone in the list at this moment. The addition is still queued, so the observer hears
  // nothing.
  state->notifyObservers();
  EXPECT_TRUE(observer->values.empty()) << "in the list before the task ran";

  ao->runAll();
  EXPECT_TRUE(observer->values.empty()) << "a new observer is not told the value";
  state->setValue(true);
  EXPECT_EQ(observer->values, (std::vector<bool>{true}));
  EXPECT_TRUE(recorder.records().empty());
}

TEST_F(ServerTest, TheSameObserverSubscribedTwiceHearsEverythingTwice) {
  server->subscribe("a", observer);
  server->subscribe("b", observer);
  ao->runAll();
  // The list holds the observer twice, because additions are not checked for duplicates. Two
  // entries, each told once by setValue and once by notifyObservers, make four values.
  state->setValue(true);
  state->notifyObservers();
  EXPECT_EQ(observer->values, (std::vector<bool>{true, true, true, true}));
}

TEST_F(ServerTest, ASubscriptionWhoseTaskRunsAfterTheStopHearsLaterChanges) {
  auto early = std::make_shared<RecordingObserver>();
  server->subscribe("early", early);
  ao->runAll();
  server->subscribe("late", observer);
  // Empties the list as it stands: the early observer is in it and goes, while the late one is
  // still in the queue and is added afterwards.
  state->clearObservers();  // the stop phase runs before the subscription's task
  ao->runAll();
  state->setValue(true);
  EXPECT_TRUE(early->values.empty());
  EXPECT_EQ(observer->values, (std::vector<bool>{true}));
}

TEST_F(ServerTest, ASubscriptionWhoseTaskRunsAfterTheServerEndedIsDropped) {
  std::weak_ptr<RecordingObserver> held = observer;
  // Moved and not copied, so that no reference stays in the fixture and the weak pointer can show
  // when the task lets go.
  server->subscribe("client", std::move(observer));
  // The queued task does not keep the Server alive. The State lives on in the fixture, so it is
  // the Server's end alone that makes the task drop the observer.
  server.reset();
  mav::Recorder recorder;
  ao->runAll();
  EXPECT_TRUE(held.expired()) << "the task let go of the observer";
  state->setValue(true);  // would reach the observer had it been added
  EXPECT_TRUE(recorder.records().empty());
}

}  // namespace
