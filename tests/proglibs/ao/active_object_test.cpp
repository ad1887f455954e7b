/*
 * Exercises active objects made by the factory: each runs its posted tasks one at a time on a
 * thread of its own. The tests post work, let control::waitAllIdle wait until it has run, and then
 * read the results on the test's thread. Where tasks have to stay queued, a Gate parks the
 * object's thread inside a task until the test opens it. Further tests cover throwing tasks,
 * destruction with work still queued or from inside a task, and the list of creations.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ao_control.h"
#include "i_active_object.h"
#include "mav_control.h"

namespace {

using namespace std::chrono_literals;
using zib::iface::ao::IActiveObject;
using zib::iface::ao::IObjectFactory;
namespace control = zib::iface::ao::control;

std::shared_ptr<IActiveObject> make(const std::string& name) {
  return IObjectFactory::GetObjectFactory()->createActiveObject(name);
}

// Holds an active object's thread inside one task until released.
struct Gate {
  std::promise<void> entered;
  std::promise<void> open;
  // Captured by copy in the posted task, which a plain future would not allow.
  std::shared_future<void> opened = open.get_future().share();
  // Returns only once the task is running, so it no longer counts as queued. Both promises can be
  // fulfilled just once, so a Gate serves for a single block.
  void block(IActiveObject& ao) {
    ao.post([this, o = opened] {
      entered.set_value();
      o.wait();
    });
    entered.get_future().wait();
  }
};

TEST(ActiveObject, RunsTasksOneAtATimeInPostingOrderOnItsOwnThread) {
  auto ao = make("order");
  std::vector<int> seen;  // touched only on ao's thread
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> offThread{false};
  for (int i = 0; i < 200; ++i) {
    ao->post([&, i] {
      // fetch_add returns the count before the addition; anything but 0 means that another task
      // was still inside.
      if (running.fetch_add(1) != 0) overlapped = true;
      if (!ao->isAoThread()) offThread = true;
      seen.push_back(i);
      running.fetch_sub(1);
    });
  }
  // seen is a plain vector, so it may be read here only after the last task has ended.
  ASSERT_TRUE(control::waitAllIdle(5s));
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(ao->isAoThread());
}

TEST(ActiveObject, PostCopiesTheTaskAndReturnsBeforeItRuns) {
  auto ao = make("copy");
  Gate gate;
  gate.block(*ao);
  std::atomic<bool> ran{false};
  {
    zib::iface::ao::Task task = [&] { ran = true; };
    ao->post(task);
  }  // the caller's copy ends here
  EXPECT_FALSE(ran);
  // The gate's task is running and not counted; only the posted copy waits.
  EXPECT_EQ(ao->getQueueLength(), 1u);
  gate.open.set_value();
  ASSERT_TRUE(control::waitAllIdle(5s));
  EXPECT_TRUE(ran);
}

TEST(ActiveObject, AThrowingTaskIsReportedAndTheNextOneRuns) {
  auto ao = make("throws");
  mav::Recorder recorder;
  std::atomic<bool> nextRan{false};
  ao->post([] { throw std::runtime_error("boom"); });
  // An int has no what(), so the report can only speak of an unknown type.
  ao->post([] { throw 42; });
  ao->post([&] { nextRan = true; });
  ASSERT_TRUE(control::waitAllIdle(5s));
  EXPECT_TRUE(nextRan);
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, mav::Record::Kind::Fatal);
  EXPECT_NE(records[0].message.find("boom"), std::string::npos);
  EXPECT_NE(records[1].message.find("unknown type"), std::string::npos);
}

TEST(ActiveObject, DestructionDiscardsQueuedTasksAndReleasesWhatTheyHeld) {
  auto ao = make("discard");
  Gate gate;
  gate.block(*ao);
  // The queued task's copy raises the use count; it falls back to 1 only if the discarded task is
  // really destroyed.
  auto held = std::make_shared<int>(1);
  std::atomic<bool> ran{false};
  ao->post([&ran, held] { ran = true; });
  const auto discardedBefore = control::discardedTasks();
  std::thread release([&] {
    // The destructor has taken the queue once the task counts as discarded; only then
    // may the running task end, so that the destructor can join.
    while (control::discardedTasks() == discardedBefore) std::this_thread::yield();
    gate.open.set_value();
  });
  // Blocks until the gated task has ended, which is why another thread has to open the gate.
  ao.reset();
  release.join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(control::discardedTasks(), discardedBefore + 1);
}

TEST(ActiveObject, TheLastReferenceMayGoOnTheObjectsOwnThread) {
  auto ao = make("self");
  std::promise<void> done;
  // ao is moved into the task below and left empty, so the post goes through this pointer.
  IActiveObject* raw = ao.get();
  raw->post([keep = std::move(ao), &done]() mutable {
    keep.reset();  // destroys the active object from inside its own task
    // The closure is still running after its object is gone, so its captures must outlive that
    // object.
    done.set_value();
  });
  EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

TEST(ActiveObject, WaitAllIdleFollowsTasksThatPostToOtherObjects) {
  auto first = make("first");
  auto second = make("second");
  std::atomic<int> hops{0};
  std::function<void(int)> hop = [&](int left) {
    ++hops;
    if (left == 0) return;
    // Even counts go to first, odd ones to second: 50 posts to first again, 49 to second, 48 to
    // first, and so on. Each object is idle for a while between hops, so checking them one after
    // the other could end the wait too early.
    auto& next = left % 2 ? second : first;
    next->post([&, left] { hop(left - 1); });
  };
  first->post([&] { hop(50); });
  ASSERT_TRUE(control::waitAllIdle(5s));
  // hop runs for 50 down to 0, which makes 51.
  EXPECT_EQ(hops, 51);
}

TEST(ObjectFactory, RecordsEachCreationWithItsNameAndThread) {
  const auto before = control::creations().size();
  auto ao = make("recorded");
  const auto creations = control::creations();
  ASSERT_EQ(creations.size(), before + 1);
  EXPECT_EQ(creations.back().name, "recorded");
  EXPECT_EQ(creations.back().calledOn, std::this_thread::get_id());
  EXPECT_NE(creations.back().objectThread, std::this_thread::get_id());
  EXPECT_EQ(ao->getName(), "recorded");
}

}  // namespace
