#include "state.h"
#include "fatal_diagnostic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <functional>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "manual_active_object.h"
#include "mav_control.h"
#include "recording_observer.h"

namespace {

using kels::testing::ManualActiveObject;
using kels::testing::RecordingObserver;
using zib::telvik::kels::maintenance::State;
using Journal = std::vector<std::string>;

struct StateTest : ::testing::Test {
  // Starts out answering that the caller is on its thread, so the guard stays silent until a test
  // switches this off.
  std::shared_ptr<ManualActiveObject> ao = std::make_shared<ManualActiveObject>(true);
  State state{ao};
  // Shared by the fixture's observers through its address, so the order of entries is the order of
  // calls across them.
  Journal journal;

  std::shared_ptr<RecordingObserver> observer(const std::string& name) {
    return std::make_shared<RecordingObserver>(name, &journal);
  }
};

// A script of operations on a State with two observers, and what each observer hears:
// 'T' setValue(true), 'F' setValue(false), 'N' notifyObservers().
struct Script {
  const char* steps;
  // One entry for each notification, the same for both observers; an empty list means that neither
  // may be told anything.
  std::vector<bool> heard;
};

const Script kScripts[] = {
    {"", {}},
    {"F", {}},                       // a new State holds false: no change
    {"TT", {true}},                  // the second true is no change
    {"TF", {true, false}},           // each change is told
    {"N", {false}},                  // a notification tells the value unchanged
    {"TN", {true, true}},            // ... also right after a change
    {"TTFFT", {true, false, true}},  // repeats between changes tell nobody
    {"FTNNF", {true, true, true, false}},
};

TEST_F(StateTest, ObserversHearEveryChangeAndEveryNotificationInSubscriptionOrder) {
  for (const auto& script : kScripts) {
    SCOPED_TRACE(script.steps);
    // Each script counts on a State that holds false and has no subscriptions; the fixture's own
    // would carry both over from the script before.
    State s(ao);
    journal.clear();
    auto a = observer("a");
    auto b = observer("b");
    s.addObserver(a);
    s.addObserver(b);
    for (const char* step = script.steps; *step; ++step) {
      if (*step == 'N') {
        s.notifyObservers();
      } else {
        s.setValue(*step == 'T');
      }
    }
    EXPECT_EQ(a->values, script.heard);
    EXPECT_EQ(b->values, script.heard);
    // Each notification reaches a before b.
    Journal expected;
    // Spreads the heard values over both observers: {true, false} becomes a:true, b:true, a:false,
    // b:false.
    for (bool v : script.heard) {
      for (const char* name : {"a", "b"})
        expected.push_back(std::string(name) + (v ? ":true" : ":false"));
    }
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(ao->posted(), 0u) << "the State posts nothing";
  }
}

TEST_F(StateTest, WithoutObserversNothingIsToldAndNothingIsLogged) {
  mav::Recorder recorder;
  state.notifyObservers();
  state.setValue(true);
  state.setValue(false);
  // calls() also holds trace_enabled queries, not just written records, so the State may not even
  // ask whether a level is on.
  EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(StateTest, AnObserverAddedTwiceIsToldTwiceAtEveryNotification) {
  auto a = observer("a");
  auto b = observer("b");
  state.addObserver(a);
  state.addObserver(b);
  state.addObserver(a);
  state.setValue(true);
  EXPECT_EQ(journal, (Journal{"a:true", "b:true", "a:true"}));
  state.notifyObservers();
  // Two subscriptions times two notifications make four values; b's entry in between shows that a
  // is not simply called twice in a row.
  EXPECT_EQ(a->values, (std::vector<bool>{true, true, true, true}));
}

TEST_F(StateTest, AnObserverAddedAfterAChangeHearsOnlyTheNextNotification) {
  state.setValue(true);
  auto late = observer("late");
  state.addObserver(late);
  EXPECT_TRUE(late->values.empty()) << "adding tells nothing";
  state.setValue(true);
  EXPECT_TRUE(late->values.empty()) << "no change";
  state.notifyObservers();
  EXPECT_EQ(late->values, (std::vector<bool>{true}));
}

TEST_F(StateTest, AfterClearingTheValueStillChangesAndReachesOnlyNewObservers) {
  auto a = observer("a");
  // Watches the observer without keeping it alive: after a.reset() the State's reference is the
  // last one.
  std::weak_ptr<RecordingObserver> held = a;
  state.addObserver(a);
  a.reset();
  state.clearObservers();
  EXPECT_TRUE(held.expired()) << "the State let go of its observer";

  // Three changes with nobody listening leave the value at true, which is what b is told later.
  state.setValue(true);
  state.setValue(false);
  state.setValue(true);
  auto b = observer("b");
  state.addObserver(b);
  state.notifyObservers();
  EXPECT_EQ(journal, (Journal{"b:true"}));
}

TEST_F(StateTest, AnEmptyObserverIsIgnoredWithADiagnostic) {
  mav::Recorder recorder;
  state.addObserver(nullptr);
  EXPECT_THAT(recorder.records(), ::testing::ElementsAre(kels::testing::IsFatalDiagnostic(
                                      "zib::telvik::kels::maintenance::State::addObserver",
                                      "Empty observer: subscription ignored")));

  auto a = observer("a");
  state.addObserver(a);
  state.setValue(true);  // would call through the empty entry if it had been kept
  state.notifyObservers();
  EXPECT_EQ(a->values, (std::vector<bool>{true, true}));
}

TEST_F(StateTest, AThrowingUpdateEndsTheNotificationAfterTheValueIsStored) {
  auto a = observer("a");
  auto b = observer("b");
  a->onUpdate = [](bool) { throw std::runtime_error("observer failed"); };
  state.addObserver(a);
  state.addObserver(b);
  EXPECT_THROW(state.setValue(true), std::runtime_error);
  EXPECT_TRUE(b->values.empty());

  // With a no longer throwing, b's silence at the next setValue can only mean that the value was
  // stored before the exception.
  a->onUpdate = nullptr;
  state.setValue(true);  // already stored: no change
  EXPECT_TRUE(b->values.empty());
  state.notifyObservers();
  EXPECT_EQ(b->values, (std::vector<bool>{true}));
}

TEST_F(StateTest, AnUpdateThatEmptiesTheListEndsTheWalkWhileItsObserverStaysAlive) {
  bool afterClear = false;
  {
    auto a = observer("a");
    // The State holds the only reference; the update runs on after the list is gone.
    a->onUpdate = [this, &afterClear](bool) {
      // This drops the State's own reference to the running observer. Unless the walk holds
      // another, the lambda is destroyed while it runs and the next line writes through a dead
      // capture.
      state.clearObservers();
      afterClear = true;
    };
    state.addObserver(a);
  }
  // Subscribed behind a, so its absence from the journal shows that the walk stopped once the list
  // was emptied.
  state.addObserver(observer("b"));
  state.setValue(true);
  EXPECT_TRUE(afterClear);
  EXPECT_EQ(journal, (Journal{"a:true"}));
}

TEST_F(StateTest, AnObserverAddedDuringAnUpdateWaitsForTheNextNotification) {
  auto a = observer("a");
  auto late = observer("late");
  a->onUpdate = [&](bool) {
    // The value is recorded before onUpdate runs, so the size is 1 during the first update only
    // and late is subscribed once.
    if (a->values.size() == 1) state.addObserver(late);
  };
  state.addObserver(a);
  state.setValue(true);
  EXPECT_EQ(journal, (Journal{"a:true"}));
  state.setValue(false);
  EXPECT_EQ(journal, (Journal{"a:true", "a:false", "late:false"}));
}

TEST_F(StateTest, EveryOperationOffTheActiveObjectsThreadIsReportedByTheGuard) {
  auto a = observer("a");
  ao->setOnAoThread(false);
  struct Operation {
    const char* name;
    std::function<void()> run;
  };
  const Operation operations[] = {
      {"addObserver", [&] { state.addObserver(a); }},
      {"setValue", [&] { state.setValue(true); }},  // the guard reports, then the work goes on
      {"notifyObservers", [&] { state.notifyObservers(); }},
      {"clearObservers", [&] { state.clearObservers(); }},
  };
  for (const auto& operation : operations) {
    mav::Recorder recorder;
    operation.run();
    EXPECT_FALSE(recorder.records().empty()) << operation.name << " was not reported";
    for (const auto& r : recorder.records()) {
      EXPECT_EQ(r.message, "Illegal access: active object thread required") << operation.name;
      EXPECT_EQ(
          r.function,
          "zib::iface::ao::Inner<struct zib::telvik::kels::maintenance::State::InnerData>::get")
          << operation.name;
    }
  }
  EXPECT_EQ(a->values, (std::vector<bool>{true, true}));
}

}  // namespace
