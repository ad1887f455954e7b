// The two sinks: every callback becomes one task, and the task calls the handler that
// is subscribed when it runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manual_active_object.h"
#include "mav_control.h"
#include "quon_engine_startup_client.h"
#include "quon_session_client.h"
#include "set_event_handler.h"

namespace {

using kels::testing::ManualActiveObject;
using zib::iface::quoni::ConnectionMode;
using zib::iface::quoni::ConnectionStatus;
using zib::telvik::kels::QuonEngineStartupClient;
using zib::telvik::kels::QuonSessionClient;
using Heard = std::vector<std::string>;

// For example, flag("e2", false) gives "e2(0)".
std::string flag(const char* name, bool v) { return std::string(name) + (v ? "(1)" : "(0)"); }

// Both sinks with every handler subscribed; each handler notes its name and values.
struct Sinks {
  explicit Sinks(std::shared_ptr<ManualActiveObject> activeObject) : ao(std::move(activeObject)) {}

  // Writes straight into the slots, going round setEventHandler, so subscribing raises no report.
  // The handlers capture `this`: the Sinks must stay where it is and outlive the tasks that call
  // them. The inner data is guarded by a thread check, which is why the tests create the active
  // object with true.
  void subscribeAll() {
    auto& s = session->inner.get();
    s.connectionModeHandler = [this](ConnectionMode m) {
      heard.push_back("mode(" + std::to_string(m) + ")");
    };
    s.connectionStatusHandler = [this](ConnectionStatus st) {
      heard.push_back("status(" + std::to_string(st) + ")");
    };
    s.connectionLostHandler = [this] { heard.push_back("lost"); };
    auto& e = startup->inner.get();
    e.startupEvent1Handler = [this](bool v) { heard.push_back(flag("e1", v)); };
    e.startupEvent2Handler = [this](bool v) { heard.push_back(flag("e2", v)); };
    e.startupEvent3Handler = [this](bool v) { heard.push_back(flag("e3", v)); };
    e.startupEvent4Handler = [this](bool v) { heard.push_back(flag("e4", v)); };
    e.startupEvent5Handler = [this](bool v) { heard.push_back(flag("e5", v)); };
    e.startupEvent6Handler = [this](int code, const std::string& text) {
      heard.push_back("e6(" + std::to_string(code) + "," + text + ")");
    };
    e.startupEvent7Handler = [this] { heard.push_back("e7"); };
    e.startupEvent8Handler = [this](bool v) { heard.push_back(flag("e8", v)); };
  }

  // Declared first because members are initialised in order of declaration and both sinks are
  // built from it.
  std::shared_ptr<ManualActiveObject> ao;
  std::shared_ptr<QuonSessionClient> session = std::make_shared<QuonSessionClient>(ao);
  std::shared_ptr<QuonEngineStartupClient> startup = std::make_shared<QuonEngineStartupClient>(ao);
  Heard heard;
};

struct Callback {
  const char* name;
  // Calls the sink's method directly, as the engine would, with no client or simulator in between.
  std::function<void(Sinks&)> make;
  const char* heard;
};

// The arguments are chosen to tell mistakes apart: status 2 differs from mode 3, the flags include
// both values, and the code -12 would show a lost sign.
const Callback kCallbacks[] = {
    {"connectionStatusChanged",
     [](Sinks& s) { s.session->connectionStatusChanged(ConnectionStatus(2)); }, "status(2)"},
    {"connectionModeChanged", [](Sinks& s) { s.session->connectionModeChanged(ConnectionMode(3)); },
     "mode(3)"},
    {"connectionLost", [](Sinks& s) { s.session->connectionLost(); }, "lost"},
    {"startupEvent1", [](Sinks& s) { s.startup->startupEvent1(true); }, "e1(1)"},
    {"startupEvent2", [](Sinks& s) { s.startup->startupEvent2(false); }, "e2(0)"},
    {"startupEvent3", [](Sinks& s) { s.startup->startupEvent3(true); }, "e3(1)"},
    {"startupEvent4", [](Sinks& s) { s.startup->startupEvent4(false); }, "e4(0)"},
    {"startupEvent5", [](Sinks& s) { s.startup->startupEvent5(true); }, "e5(1)"},
    {"startupEvent6", [](Sinks& s) { s.startup->startupEvent6(-12, "boot"); }, "e6(-12,boot)"},
    {"startupEvent7", [](Sinks& s) { s.startup->startupEvent7(); }, "e7"},
    {"startupEvent8", [](Sinks& s) { s.startup->startupEvent8(true); }, "e8(1)"},
};

// When the handler is subscribed, against the callback and its task.
enum class Subscribed { BeforeTheCallback, BeforeTheTaskRuns, AfterTheTaskRan };

// Eleven callbacks at three moments of subscribing make 33 runs, each with its own active object
// and sinks, so no task or handler carries over.
TEST(Sinks, EachCallbackPostsOneTaskThatCallsItsOwnHandlerIfOneIsThereWhenItRuns) {
  for (auto when : {Subscribed::BeforeTheCallback, Subscribed::BeforeTheTaskRuns,
                    Subscribed::AfterTheTaskRan}) {
    for (const auto& cb : kCallbacks) {
      SCOPED_TRACE(cb.name);
      SCOPED_TRACE(static_cast<int>(when));
      auto ao = std::make_shared<ManualActiveObject>(true);
      Sinks sinks(ao);
      mav::Recorder recorder;
      if (when == Subscribed::BeforeTheCallback) sinks.subscribeAll();
      cb.make(sinks);
      // Counted before anything runs: one callback is one task, whether or not a handler is
      // subscribed.
      EXPECT_EQ(ao->posted(), 1u);
      EXPECT_TRUE(sinks.heard.empty()) << "the callback itself calls no handler";
      // The callback has already been made, so this handler is found only because the task looks
      // in the slot when it runs.
      if (when == Subscribed::BeforeTheTaskRuns) sinks.subscribeAll();
      ao->runAll();
      if (when == Subscribed::AfterTheTaskRan) {
        sinks.subscribeAll();
        // Runs the queue once more to show that the event was not kept for a late subscriber.
        ao->runAll();
        EXPECT_TRUE(sinks.heard.empty()) << "the event is dropped";
      } else {
        EXPECT_EQ(sinks.heard, Heard{cb.heard});
      }
      // Dropping an event for want of a handler is normal and raises no report.
      EXPECT_TRUE(recorder.records().empty());
    }
  }
}

TEST(Sinks, TheTextOfStartupEvent6IsTheOneOfTheCallbackTime) {
  auto ao = std::make_shared<ManualActiveObject>(true);
  Sinks sinks(ao);
  sinks.subscribeAll();
  {
    // On the heap, so that it is gone when the block ends, before either task runs. A sink that
    // kept a reference would read freed memory.
    auto text = std::make_unique<std::string>("before");
    sinks.startup->startupEvent6(1, *text);
    *text = "changed";
    // The same string with new contents: the first task must still say "before", so each callback
    // has to take its own copy.
    sinks.startup->startupEvent6(2, *text);
  }  // the caller's string is gone
  ao->runAll();
  EXPECT_EQ(sinks.heard, (Heard{"e6(1,before)", "e6(2,changed)"}));
}

TEST(Sinks, AWaitingTaskKeepsItsSinkAndHandlersAfterEveryoneElseLetGo) {
  for (const auto& cb : kCallbacks) {
    SCOPED_TRACE(cb.name);
    auto ao = std::make_shared<ManualActiveObject>(true);
    Sinks sinks(ao);
    sinks.subscribeAll();
    cb.make(sinks);
    // Weak pointers watch the sinks without keeping them alive.
    std::weak_ptr<QuonSessionClient> session = sinks.session;
    std::weak_ptr<QuonEngineStartupClient> startup = sinks.startup;
    // From here only the waiting task can hold a sink. The callback used just one of the two; the
    // other is destroyed at once.
    sinks.session.reset();
    sinks.startup.reset();
    ao->runAll();
    EXPECT_EQ(sinks.heard, Heard{cb.heard});
    // If a sink were still alive here, something would be holding it beyond its task.
    EXPECT_TRUE(session.expired() && startup.expired()) << "the task let go after it ran";
  }
}

// Even on the right thread a callback is not handled on the spot: its task goes to the end of the
// queue, so "task ends" is noted before "lost". The same runAll also runs tasks posted while it is
// at work.
TEST(Sinks, ACallbackOnTheActiveObjectsThreadIsHandledAfterTheCurrentTask) {
  auto ao = std::make_shared<ManualActiveObject>(true);
  Sinks sinks(ao);
  sinks.subscribeAll();
  ao->post([&] {
    sinks.session->connectionLost();
    sinks.heard.push_back("task ends");
  });
  ao->runAll();
  EXPECT_EQ(sinks.heard, (Heard{"task ends", "lost"}));
}

// The task calls the event's own handler, not a copy: what the handler keeps between
// events carries over.
TEST(Sinks, AStatefulHandlerKeepsItsStateFromOneEventToTheNext) {
  auto ao = std::make_shared<ManualActiveObject>(true);
  Sinks sinks(ao);
  std::vector<int> seen;
  // The count lives in the handler itself. Were the handler copied for each event, every copy
  // would start from 0 and the list would read 1, 1, 1.
  sinks.session->inner.get().connectionLostHandler = [&seen, count = 0]() mutable {
    seen.push_back(++count);
  };
  for (int i = 0; i < 3; ++i) sinks.session->connectionLost();
  ao->runAll();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// A handler that subscribes its successor while it runs goes on with its own state: the
// replacement waits until it returns. Both handlers are small enough to live inside the
// slot itself, where an early replacement would overwrite the running one's captures.
TEST(Sinks, AHandlerThatReplacesItselfRunsToItsEndAsItself) {
  auto ao = std::make_shared<ManualActiveObject>(true);
  Sinks sinks(ao);
  // Stays valid during the test because `sinks` holds the session sink. The handler below captures
  // it too, to reach its own slot.
  auto& slot = sinks.session->inner.get().connectionLostHandler;
  std::vector<int> seen;
  mav::Recorder recorder;
  slot = [&slot, &seen, id = 1] {
    zib::telvik::kels::setEventHandler(
        slot, std::function<void()>([&seen, id = 2] { seen.push_back(id); }));
    // Runs after the replacement was asked for; a 2 here would mean that the successor's captures
    // had already taken this handler's place.
    seen.push_back(id);
    seen.push_back(id);
  };
  // The first event gives 1, 1 from the original handler, the second gives 2 from its successor.
  for (int i = 0; i < 2; ++i) sinks.session->connectionLost();
  ao->runAll();
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
  // Only the first handler subscribes anything, and it runs once, so there is one report.
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].message, "Already subscribed");
}

}  // namespace
