/*
 * Drives an EngineClient through the simulated engine link and checks, through a
 * RecordingObserver, which values reach the State. An event travels in two steps: deliverNow makes
 * the callback, which posts a task to the ManualActiveObject, and runAll runs that task, which
 * changes the State. Most tests take both steps at once with report; those about disconnecting or
 * ending the client take them apart to act in between. The simulator is one shared instance, so
 * the fixture resets it before and after each test.
 */
#include "engine_client.h"
#include "fatal_diagnostic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine_simulator.h"
#include "manual_active_object.h"
#include "mav_control.h"
#include "recording_observer.h"

namespace {

using kels::testing::ManualActiveObject;
using kels::testing::RecordingObserver;
using zib::iface::quoni::sim::Callback;
using zib::iface::quoni::sim::EngineSimulator;
using zib::iface::quoni::sim::Event;
using zib::telvik::kels::maintenance::EngineClient;
using zib::telvik::kels::maintenance::State;

EngineSimulator& engine() { return EngineSimulator::instance(); }

// The link's callbacks are made on the test's thread and their tasks run when the test
// says: each step is deterministic.
struct EngineClientTest : ::testing::Test {
  void SetUp() override {
    engine().reset();
    state->addObserver(observer);
  }
  void TearDown() override {
    // Runs what a test left queued while the fixture's members still exist; they are destroyed
    // only after TearDown.
    ao->runAll();
    engine().reset();
  }

  // Makes the callback and runs the task it posted.
  void report(const Event& event) {
    engine().deliverNow(event);
    ao->runAll();
  }

  // With true the tasks count as running on the object's own thread, so thread guards stay silent;
  // module_test.cpp passes false to make them report.
  std::shared_ptr<ManualActiveObject> ao = std::make_shared<ManualActiveObject>(true);
  std::shared_ptr<State> state = std::make_shared<State>(ao);
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  std::shared_ptr<EngineClient> client = std::make_shared<EngineClient>(ao, state);
};

Event event(Callback callback, std::int32_t value = 0) { return {callback, value, {}}; }

const Event kStatus =
    event(Callback::connectionStatusChanged, zib::iface::quoni::ConnectionStatus_Connected);
const Event kMode =
    event(Callback::connectionModeChanged, zib::iface::quoni::ConnectionMode_Remote);
const Event kLost = event(Callback::connectionLost);

struct Story {
  const char* name;
  std::vector<Event> events;
  std::vector<bool> heard;
};

// The observer hears changes only, and the State starts at false. So a first loss is silent, and
// of four reports in a row only the first is heard. In the last row the five events alternate
// between report and loss, so each one is a change and is heard.
const Story kStories[] = {
    {"a status report sets the state", {kStatus}, {true}},
    {"a mode report sets the state", {kMode}, {true}},
    {"a lost connection first changes nothing", {kLost}, {}},
    {"repeated reports notify nobody", {kStatus, kMode, kStatus, kMode}, {true}},
    {"lost after reports notifies false once", {kMode, kStatus, kLost, kLost}, {true, false}},
    {"a report after the loss notifies true",
     {kStatus, kLost, kMode, kLost, kStatus},
     {true, false, true, false, true}},
};

TEST_F(EngineClientTest, ConnectionEventsDriveTheMaintenanceState) {
  for (const auto& story : kStories) {
    SCOPED_TRACE(story.name);
    // Each story needs its own State, observer and client: the value must start at false again,
    // and a client that was disconnected cannot be connected a second time.
    engine().reset();
    auto s = std::make_shared<State>(ao);
    auto heard = std::make_shared<RecordingObserver>();
    s->addObserver(heard);
    auto c = std::make_shared<EngineClient>(ao, s);
    c->connect();
    for (const auto& e : story.events) report(e);
    EXPECT_EQ(heard->values, story.heard);
    c->disconnect();
  }
}

// A report counts by its arrival and not by its value: 0 and -1 lead to true just as 1 does.
TEST_F(EngineClientTest, AnyStatusAndAnyModeCountAsAConnection) {
  client->connect();
  for (std::int32_t value : {0, 1, 2, 3, -1, 4711}) {
    for (auto callback : {Callback::connectionStatusChanged, Callback::connectionModeChanged}) {
      SCOPED_TRACE(value);
      observer->values.clear();
      report(event(callback, value));
      // The loss brings the State back to false, so that the next report is a change again.
      // Without it only the first of the twelve reports would be heard.
      report(kLost);
      EXPECT_EQ(observer->values, (std::vector<bool>{true, false}));
    }
  }
}

TEST_F(EngineClientTest, ConnectOpensTheLinkUnderTheModulesNameAndSubscribesEachHandlerOnce) {
  // Made before connect, so that a record written while connecting is caught.
  mav::Recorder recorder;
  client->connect();
  const auto sessions = engine().sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].clientName, "KELS_MAINTENANCE");
  const auto registrations = engine().registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].clientName, "KELS_MAINTENANCE");
  EXPECT_TRUE(recorder.records().empty()) << "no handler was subscribed twice";
  EXPECT_EQ(ao->posted(), 0u) << "connecting posts nothing";
}

TEST_F(EngineClientTest, DisconnectEndsTheLinkAndTheStateKeepsItsValue) {
  client->connect();
  report(kStatus);
  client->disconnect();
  const auto session = engine().sessions().at(0);
  EXPECT_TRUE(session.closed);
  EXPECT_TRUE(engine().registrations().at(0).released);
  EXPECT_EQ(engine().deliverNow(kLost), 0u) << "the library no longer calls the module";
  // Tells the current value again without changing it. The first true came from the report and the
  // second from here, which shows that disconnecting did not set the State to false.
  state->notifyObservers();
  EXPECT_EQ(observer->values, (std::vector<bool>{true, true}));
}

// Disconnecting stops further callbacks but does not cancel a task that an earlier callback has
// already posted.
TEST_F(EngineClientTest, AnEventReportedBeforeDisconnectStillReachesTheState) {
  client->connect();
  engine().deliverNow(kStatus);
  client->disconnect();  // the sink's task is still queued
  ao->runAll();
  EXPECT_EQ(observer->values, (std::vector<bool>{true}));
}

TEST_F(EngineClientTest, AnEventWhoseTaskRunsAfterTheEngineClientEndedIsDropped) {
  client->connect();
  engine().deliverNow(kStatus);
  engine().deliverNow(kLost);
  client.reset();  // connected still: the library keeps the sinks and the handlers
  mav::Recorder recorder;
  // Both queued tasks find the client gone: they leave the State alone and write no record. The
  // callback made after that, by report, is dropped in the same way.
  ao->runAll();
  report(kMode);
  EXPECT_TRUE(observer->values.empty());
  EXPECT_TRUE(recorder.records().empty());
}

TEST_F(EngineClientTest, ConnectingOrDisconnectingAfterDisconnectIsReportedAndSkipped) {
  client->connect();
  client->disconnect();
  mav::Recorder recorder;
  // Disconnecting uses the client up for good. Each later call writes one fatal record under its
  // own function name and returns without opening a session.
  client->connect();
  client->disconnect();
  const char* text = "No engine link client: it was disconnected before";
  EXPECT_THAT(recorder.records(),
              ::testing::ElementsAre(
                  kels::testing::IsFatalDiagnostic(
                      "zib::telvik::kels::maintenance::EngineClient::connect", text),
                  kels::testing::IsFatalDiagnostic(
                      "zib::telvik::kels::maintenance::EngineClient::disconnect", text)));
  EXPECT_EQ(engine().sessions().size(), 1u) << "no second session";
  EXPECT_EQ(engine().connectCalls(), 1u);
}

}  // namespace
