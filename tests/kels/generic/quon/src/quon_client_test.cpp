/*
 * Checks QuonClient against a simulated engine: connecting, subscribing, triggering and
 * disconnecting are judged by what the simulator recorded, what the mav recorder caught and what
 * the handlers noted. An event goes from the simulator into the client, waits as a task on a
 * ManualActiveObject, and reaches its handler when the test runs the tasks. The simulator is one
 * shared instance, so the fixture resets it around each test, and loops that build their own
 * clients reset it for each row. Tables of events, link faults and thread-bound operations let one
 * test body cover many cases.
 */
#include "quon_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine_simulator.h"
#include "manual_active_object.h"
#include "mav_control.h"

namespace {

using kels::testing::ManualActiveObject;
using zib::iface::quoni::IEngineStartup;
using zib::iface::quoni::sim::Callback;
using zib::iface::quoni::sim::EngineSimulator;
using zib::iface::quoni::sim::Event;
using zib::iface::quoni::sim::Faults;
using zib::telvik::kels::QuonClient;
using Heard = std::vector<std::string>;

EngineSimulator& engine() { return EngineSimulator::instance(); }

// A flag travels as the integer value, 0 or 1; a callback without arguments leaves both defaults.
Event event(Callback callback, std::int32_t value = 0, std::string text = {}) {
  return {callback, value, std::move(text)};
}

// One of the eleven events: how to subscribe a handler that notes what it was given,
// the callback that reaches it, and the note.
struct Subscription {
  Callback callback;
  // Takes the client and the list as arguments, so the static table holds no reference to one
  // test's objects. The subscribed handler does keep a reference to the list, which must therefore
  // outlive the subscription.
  std::function<void(QuonClient&, Heard&)> subscribe;
  Event made;
  // The exact note expected for `made`: a connectionStatusChanged with value 2 must give
  // "status2".
  const char* heard;
};

// The handler refers to the caller's list but owns its name: noteFlag(h, "e2") called with false
// appends "e2(0)" to h.
std::function<void(bool)> noteFlag(Heard& h, std::string name) {
  return [&h, name = std::move(name)](bool v) { h.push_back(name + (v ? "(1)" : "(0)")); };
}

// Built on the first call and shared by the tests. The flag rows mix 1 and 0, so a client that
// passed on a constant would fail some row.
const std::vector<Subscription>& subscriptions() {
  static const std::vector<Subscription> table = {
      {Callback::connectionStatusChanged,
       [](QuonClient& c, Heard& h) {
         c.setConnectionStatusHandler([&h](auto s) { h.push_back("status" + std::to_string(s)); });
       },
       event(Callback::connectionStatusChanged, 2), "status2"},
      {Callback::connectionModeChanged,
       [](QuonClient& c, Heard& h) {
         c.setConnectionModeHandler([&h](auto m) { h.push_back("mode" + std::to_string(m)); });
       },
       event(Callback::connectionModeChanged, 1), "mode1"},
      {Callback::connectionLost,
       [](QuonClient& c, Heard& h) { c.setConnectionLostHandler([&h] { h.push_back("lost"); }); },
       event(Callback::connectionLost), "lost"},
      {Callback::startupEvent1,
       [](QuonClient& c, Heard& h) { c.setStartupEvent1Handler(noteFlag(h, "e1")); },
       event(Callback::startupEvent1, 1), "e1(1)"},
      {Callback::startupEvent2,
       [](QuonClient& c, Heard& h) { c.setStartupEvent2Handler(noteFlag(h, "e2")); },
       event(Callback::startupEvent2, 0), "e2(0)"},
      {Callback::startupEvent3,
       [](QuonClient& c, Heard& h) { c.setStartupEvent3Handler(noteFlag(h, "e3")); },
       event(Callback::startupEvent3, 1), "e3(1)"},
      {Callback::startupEvent4,
       [](QuonClient& c, Heard& h) { c.setStartupEvent4Handler(noteFlag(h, "e4")); },
       event(Callback::startupEvent4, 1), "e4(1)"},
      {Callback::startupEvent5,
       [](QuonClient& c, Heard& h) { c.setStartupEvent5Handler(noteFlag(h, "e5")); },
       event(Callback::startupEvent5, 0), "e5(0)"},
      {Callback::startupEvent6,
       [](QuonClient& c, Heard& h) {
         c.setStartupEvent6Handler([&h](int code, const std::string& text) {
           h.push_back("e6(" + std::to_string(code) + "," + text + ")");
         });
       },
       event(Callback::startupEvent6, 42, "flash"), "e6(42,flash)"},
      {Callback::startupEvent7,
       [](QuonClient& c, Heard& h) { c.setStartupEvent7Handler([&h] { h.push_back("e7"); }); },
       event(Callback::startupEvent7), "e7"},
      {Callback::startupEvent8,
       [](QuonClient& c, Heard& h) { c.setStartupEvent8Handler(noteFlag(h, "e8")); },
       event(Callback::startupEvent8, 1), "e8(1)"},
  };
  return table;
}

// Each test starts with a new active object and a client that is not yet connected, on a freshly
// reset simulator.
struct QuonClientTest : ::testing::Test {
  void SetUp() override { engine().reset(); }
  // The order matters: waiting tasks run while the client and `heard` still exist, then the client
  // lets go of its engine objects, and only then is the simulator reset, so that none of this
  // shows up in the next test's state.
  void TearDown() override {
    ao->runAll();
    client.reset();
    engine().reset();
  }

  // Delivering only posts a task; the handler is called by runAll. A test that leaves out the
  // second step sees nothing in `heard`.
  void report(const Event& e) {
    engine().deliverNow(e);
    ao->runAll();
  }

  // Keeps the Fatal records only, each as "function: message". Where a test wants no record of any
  // kind, it looks at recorder.records() itself.
  std::vector<std::string> fatalTexts(const mav::Recorder& recorder) {
    std::vector<std::string> texts;
    for (const auto& r : recorder.records()) {
      if (r.kind == mav::Record::Kind::Fatal) texts.push_back(r.function + ": " + r.message);
    }
    return texts;
  }

  // True stands for being on the active object's thread, which the client's operations check. It
  // is declared before the client, which is built from it.
  std::shared_ptr<ManualActiveObject> ao = std::make_shared<ManualActiveObject>(true);
  std::shared_ptr<QuonClient> client = std::make_shared<QuonClient>(ao);
  Heard heard;
};

// Connecting does its work at once on the calling thread and posts no task, so the checks need no
// runAll before them.
TEST_F(QuonClientTest, ConnectOpensASessionAndAStartupRegistrationUnderTheClientName) {
  mav::Recorder recorder;
  client->wex2_connect("TESTER");
  EXPECT_EQ(engine().connectCalls(), 1u);
  const auto sessions = engine().sessions();
  // Must be an ASSERT: the checks that follow index the list, which is undefined behaviour when it
  // is empty.
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].clientName, "TESTER");
  EXPECT_EQ(sessions[0].openedOn, std::this_thread::get_id());
  EXPECT_TRUE(sessions[0].open);
  const auto registrations = engine().registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].clientName, "TESTER");
  EXPECT_EQ(registrations[0].session, 0u);
  EXPECT_TRUE(recorder.records().empty()) << "nothing traced, nothing reported";
  EXPECT_EQ(ao->posted(), 0u);
}

// All handlers are in place before the first event is made, so an event routed to a neighbour's
// handler shows up as a wrong note instead of silence.
TEST_F(QuonClientTest, EachOfTheElevenEventsReachesItsOwnHandler) {
  client->wex2_connect("TESTER");
  mav::Recorder recorder;
  for (const auto& s : subscriptions()) s.subscribe(*client, heard);
  for (const auto& s : subscriptions()) {
    SCOPED_TRACE(zib::iface::quoni::sim::callbackName(s.callback));
    // Emptied for each event, so the comparison also catches a handler that is called twice.
    heard.clear();
    report(s.made);
    EXPECT_EQ(heard, Heard{s.heard});
  }
  EXPECT_TRUE(recorder.records().empty());
}

TEST_F(QuonClientTest, DisconnectReleasesTheStartupHandleThenClosesTheSession) {
  Heard journal;
  engine().setJournal([&](const std::string& line) { journal.push_back(line); });
  client->wex2_connect("TESTER");
  // Drops the lines written while connecting; what remains to compare is the disconnect alone.
  journal.clear();
  client->wex2_disconnect();
  // The journal is compared as a whole list, so the registration must go before its session and
  // nothing else may be written.
  EXPECT_EQ(journal, (Heard{"quoni: start-up registration of TESTER released",
                            "quoni: session of TESTER closed"}));
  const auto session = engine().sessions().at(0);
  EXPECT_TRUE(session.closed);
  EXPECT_EQ(session.closedOn, std::this_thread::get_id());
  EXPECT_TRUE(session.released);
  EXPECT_TRUE(engine().registrations().at(0).released);
}

TEST_F(QuonClientTest, ASecondSubscriptionIsReportedAndReplacesTheFirst) {
  client->wex2_connect("TESTER");
  client->setConnectionLostHandler([&] { heard.push_back("first"); });
  // Created after the first subscription, so it holds only what the second one reports.
  mav::Recorder recorder;
  client->setConnectionLostHandler([&] { heard.push_back("second"); });
  EXPECT_EQ(fatalTexts(recorder),
            (Heard{"zib::telvik::kels::setEventHandler: Already subscribed"}));
  report(event(Callback::connectionLost));
  EXPECT_EQ(heard, Heard{"second"});
}

TEST_F(QuonClientTest, AHandlerMaySubscribeItsSuccessorWhileItRuns) {
  client->wex2_connect("TESTER");
  // A one-shot handler: it hands its event on to a successor, then uses what it holds.
  client->setConnectionLostHandler([&, mine = std::string("the first handler's own text")] {
    // Replaces the handler that is running at this moment.
    client->setConnectionLostHandler([&] { heard.push_back("successor"); });
    // Reads a capture after the replacement. If the slot were overwritten at once, this string
    // would already be destroyed, so the swap has to wait until the handler returns.
    heard.push_back(mine);
  });
  report(event(Callback::connectionLost));
  report(event(Callback::connectionLost));
  EXPECT_EQ(heard, (Heard{"the first handler's own text", "successor"}));
}

TEST_F(QuonClientTest, AfterReconnectingEveryEventIsWithoutAHandlerAgain) {
  client->wex2_connect("TESTER");
  for (const auto& s : subscriptions()) s.subscribe(*client, heard);
  client->wex2_disconnect();
  client->wex2_connect("TESTER");
  // The handlers belonged to the first connection; the events now arrive at new, empty slots and
  // are dropped.
  for (const auto& s : subscriptions()) report(s.made);
  EXPECT_TRUE(heard.empty());

  mav::Recorder recorder;
  for (const auto& s : subscriptions()) s.subscribe(*client, heard);
  EXPECT_TRUE(recorder.records().empty()) << "no earlier handler to replace";
  for (const auto& s : subscriptions()) report(s.made);
  // Counting is enough here: `heard` was empty before this round, and the text of each note is
  // compared in the test of the eleven events.
  EXPECT_EQ(heard.size(), subscriptions().size());
}

// A second connect replaces the objects of the first without a close call, so the first session
// ends up released but not closed. Only wex2_disconnect closes a session.
TEST_F(QuonClientTest, ConnectingAgainWhileConnectedDropsTheOldLinkWithoutClosingIt) {
  client->wex2_connect("TESTER");
  client->setConnectionLostHandler([&] { heard.push_back("old"); });
  client->wex2_connect("TESTER");
  const auto sessions = engine().sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_FALSE(sessions[0].closed);
  EXPECT_TRUE(sessions[0].released);
  EXPECT_TRUE(engine().registrations().at(0).released);
  report(event(Callback::connectionLost));
  EXPECT_TRUE(heard.empty()) << "the old subscription went with the old sink";
}

// The event is made in the middle of wex2_connect, before a handler can exist. It is not lost,
// because its task is queued behind the one that is still running and finds the handler subscribed
// by then.
TEST_F(QuonClientTest, AnEventReportedWhileConnectingReachesTheHandlerSubscribedRightAfter) {
  engine().setOnSessionOpened(
      [] { engine().deliverNow(event(Callback::connectionStatusChanged, 1)); });
  // Connect and subscribe must share one task: run separately, the event's task could come between
  // them and find no handler.
  ao->post([&] {
    client->wex2_connect("TESTER");
    client->setConnectionStatusHandler(
        [&](auto s) { heard.push_back("status" + std::to_string(s)); });
  });
  ao->runAll();
  // Shows that the callback was really made during the connect, so the note comes from that event.
  EXPECT_EQ(engine().callbacksMade(Callback::connectionStatusChanged), 1u);
  EXPECT_EQ(heard, Heard{"status1"});
}

TEST_F(QuonClientTest, ASubscriptionWhileDisconnectedIsReportedAndIgnored) {
  auto subscribeAllReported = [&] {
    // A new recorder for each round, so the reports of the two rounds do not add up.
    mav::Recorder recorder;
    for (const auto& s : subscriptions()) s.subscribe(*client, heard);
    // The expectation is the same text repeated once per subscription: eleven rows, eleven
    // identical reports.
    EXPECT_EQ(
        fatalTexts(recorder),
        Heard(subscriptions().size(),
              "zib::telvik::kels::QuonClient::subscribe: Not connected: subscription ignored"));
  };
  {
    SCOPED_TRACE("before the first connect");
    subscribeAllReported();
  }
  client->wex2_connect("TESTER");
  client->wex2_disconnect();
  {
    SCOPED_TRACE("after disconnect");
    subscribeAllReported();
  }
  client->wex2_connect("TESTER");
  // Ignored handlers must not come back to life once there is a connection.
  for (const auto& s : subscriptions()) report(s.made);
  EXPECT_TRUE(heard.empty()) << "an ignored handler was kept";
}

TEST_F(QuonClientTest, DisconnectWithoutASessionHasNothingToClose) {
  mav::Recorder recorder;
  client->wex2_disconnect();
  EXPECT_TRUE(recorder.records().empty());
  EXPECT_TRUE(engine().sessions().empty());
}

struct LinkFault {
  const char* name;
  Faults faults;
  // Whether the simulator lists a session after the connect, and so whether the disconnect has one
  // to close.
  bool sessionOpened;
  // The Fatal texts the connect must give, in order; empty where the fault passes without a
  // report.
  Heard reported;
};

// The faults lie one step apart on the way to a connection. Without a link there is no session
// either, so the first row expects two reports and the second only the latter of them; a missing
// registration handle is not reported.
const LinkFault kLinkFaults[] = {
    {"Connect gives no link",
     {true, false, false},
     false,
     {"zib::telvik::kels::QuonClient::wex2_connect: IQuon::Connect gave no link",
      "zib::telvik::kels::QuonClient::wex2_connect: No session: engine start-up events are not "
      "registered"}},
    {"openSession gives no session",
     {false, true, false},
     false,
     {"zib::telvik::kels::QuonClient::wex2_connect: No session: engine start-up events are not "
      "registered"}},
    {"the registration gives no handle", {false, false, true}, true, {}},
};

TEST_F(QuonClientTest, AnEmptyLinkObjectIsReportedAndTheClientStaysUsable) {
  for (const auto& fault : kLinkFaults) {
    SCOPED_TRACE(fault.name);
    // Also clears the faults set by the previous row.
    engine().reset();
    engine().setFaults(fault.faults);
    heard.clear();
    auto c = std::make_shared<QuonClient>(ao);
    mav::Recorder recorder;
    c->wex2_connect("TESTER");
    EXPECT_EQ(fatalTexts(recorder), fault.reported);

    // Drops the connect's own reports, so that the checks below speak for the later calls only.
    recorder.clear();
    for (const auto& s : subscriptions()) s.subscribe(*c, heard);
    EXPECT_TRUE(recorder.records().empty()) << "the subscriptions have their sinks";
    // Starts non-null on purpose: finding nullptr afterwards proves that the action ran and was
    // handed an empty handle.
    std::shared_ptr<IEngineStartup> handle = std::make_shared<IEngineStartup>();
    c->trigger([&](std::shared_ptr<IEngineStartup> h) { handle = std::move(h); });
    EXPECT_EQ(handle, nullptr);
    c->wex2_disconnect();
    EXPECT_TRUE(recorder.records().empty());
    // Only a session that was opened is closed.
    EXPECT_EQ(engine().sessions().size(), fault.sessionOpened ? 1u : 0u);
    for (const auto& s : engine().sessions()) EXPECT_TRUE(s.closed);
  }
}

// The handle is there right after trigger returns, with no task run in between, and the action ran
// on the caller's thread.
TEST_F(QuonClientTest, TriggerHandsTheActionTheRegistrationsOwnHandleAtOnce) {
  client->wex2_connect("TESTER");
  std::shared_ptr<IEngineStartup> handle;
  std::thread::id ranOn;
  client->trigger([&](std::shared_ptr<IEngineStartup> h) {
    handle = std::move(h);
    ranOn = std::this_thread::get_id();
  });
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // The registration lasts while anybody holds its handle: the one the action got is it.
  client->wex2_disconnect();
  EXPECT_FALSE(engine().registrations().at(0).released);
  // The test's copy was the last one, so the registration ends here and not at the disconnect.
  handle.reset();
  EXPECT_TRUE(engine().registrations().at(0).released);
}

TEST_F(QuonClientTest, TriggerWhileDisconnectedHandsAnEmptyHandle) {
  // Without this flag the test would also pass if the action were never called, since the check on
  // the handle sits inside it.
  bool called = false;
  client->trigger([&](const std::shared_ptr<IEngineStartup>& h) {
    called = true;
    EXPECT_EQ(h, nullptr);
  });
  EXPECT_TRUE(called);
}

// nullptr becomes an empty std::function, and calling that throws; trigger lets the exception
// through to its caller.
TEST_F(QuonClientTest, TriggerWithoutAnActionThrowsBadFunctionCall) {
  client->wex2_connect("TESTER");
  EXPECT_THROW(client->trigger(nullptr), std::bad_function_call);
}

struct ThreadBound {
  // The function name expected in the first record, used as the trace text as well.
  const char* function;
  std::function<void(QuonClient&)> call;
};

const ThreadBound kThreadBound[] = {
    {"zib::telvik::kels::QuonClient::wex2_connect",
     [](QuonClient& c) { c.wex2_connect("TESTER"); }},
    {"zib::telvik::kels::QuonClient::wex2_disconnect", [](QuonClient& c) { c.wex2_disconnect(); }},
    {"zib::telvik::kels::QuonClient::trigger",
     [](QuonClient& c) { c.trigger([](const std::shared_ptr<IEngineStartup>&) {}); }},
};

TEST_F(QuonClientTest, OffTheActiveObjectsThreadEachOperationReportsFirstAndGoesOn) {
  for (const auto& op : kThreadBound) {
    SCOPED_TRACE(op.function);
    engine().reset();
    // From here on the active object answers that the caller is on a foreign thread.
    ao->setOnAoThread(false);
    // A new client for each row, so every operation starts unconnected, whatever the row before it
    // did.
    auto c = std::make_shared<QuonClient>(ao);
    mav::Recorder recorder;
    op.call(*c);
    const auto records = recorder.records();
    ASSERT_FALSE(records.empty());
    // The operation's own check has to come first, before it touches its data, so that the report
    // names the call at fault and not the inner guard.
    EXPECT_EQ(records[0].function, op.function);
    EXPECT_EQ(records[0].message, "This call must be scheduled in ao thread");
    EXPECT_EQ(records[0].code, 11504);
    EXPECT_EQ(records[0].domain, "KELS");
    // Then the guard of the record reports too, and the operation does its work.
    ASSERT_EQ(records.size(), 2u);
    // Compared letter for letter: renaming InnerData or the guard's class changes this text too.
    EXPECT_EQ(records[1].function,
              "zib::iface::ao::Inner<struct zib::telvik::kels::QuonClient::InnerData>::get");
  }
}

// The thread check reports but does not refuse: the session and the registration are made all the
// same.
TEST_F(QuonClientTest, OffTheThreadConnectStillConnects) {
  ao->setOnAoThread(false);
  client->wex2_connect("TESTER");
  EXPECT_EQ(engine().sessions().size(), 1u);
  EXPECT_EQ(engine().registrations().size(), 1u);
}

}  // namespace
