// Working on batches in several threads and handing the results on in input order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "no_thread_can_start.h"
#include "ordered_pipeline.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAreArray;

struct Item {
  int number = -1;
  std::string payload;  // kept from one use to the next
};

// A sequence of `count` items whose work takes longer for some, so that later items
// finish before earlier ones; records which threads ran what and how many items were
// held at most (read and not yet done).
class Sequence {
 public:
  explicit Sequence(int count) : count(count) {}

  void run(unsigned jobs) {
    const std::thread::id caller = std::this_thread::get_id();
    runInOrder<Item, int>(
        jobs,
        [&](Item& item) {
          if (std::this_thread::get_id() != caller) wrongThread = true;
          if (read == count) return false;
          item.number = read++;
          item.payload.assign(100, 'x');
          maxHeld = std::max(maxHeld, read - static_cast<int>(results.size()));
          return true;
        },
        [&](const Item& item) {
          {
            std::lock_guard<std::mutex> guard(lock);
            workThreads.insert(std::this_thread::get_id());
          }
          if (item.number % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
          if (item.number == failAt) throw std::runtime_error("item " + std::to_string(failAt));
          return item.number * 10;
        },
        [&](int&& result) {
          if (std::this_thread::get_id() != caller) wrongThread = true;
          results.push_back(result);
        });
  }

  std::vector<int> expected(int upTo) const {
    std::vector<int> values;
    for (int i = 0; i < upTo; ++i) values.push_back(i * 10);
    return values;
  }

  const int count;
  int failAt = -1;
  int read = 0;
  int maxHeld = 0;
  bool wrongThread = false;
  std::vector<int> results;
  std::mutex lock;
  std::set<std::thread::id> workThreads;
};

TEST(OrderedPipeline, HandsResultsOnInInputOrderForAnyNumberOfJobs) {
  for (const unsigned jobs : {1u, 2u, 3u, 8u, 64u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Sequence sequence(40);
    sequence.run(jobs);
    EXPECT_THAT(sequence.results, ElementsAreArray(sequence.expected(40)));
    EXPECT_FALSE(sequence.wrongThread) << "next or done ran off the calling thread";
    EXPECT_LE(sequence.workThreads.size(), std::max(1u, jobs));
    // Memory stays bounded: never more than two batches beyond the jobs in flight.
    EXPECT_LE(sequence.maxHeld, static_cast<int>(std::max(1u, jobs) + 2));
  }
}

TEST(OrderedPipeline, OneJobWorksOnTheCallingThread) {
  Sequence sequence(5);
  sequence.run(1);
  EXPECT_THAT(sequence.workThreads, ElementsAreArray({std::this_thread::get_id()}));
}

TEST(OrderedPipeline, AShortSequenceStartsNoMoreThreadsThanItHasBatches) {
  Sequence sequence(2);
  sequence.run(16);
  EXPECT_THAT(sequence.results, ElementsAreArray(sequence.expected(2)));
  EXPECT_LE(sequence.workThreads.size(), 2u);
}

TEST(OrderedPipeline, AnExceptionFromWorkReachesTheCallerWhenItsResultIsDue) {
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    Sequence sequence(30);
    sequence.failAt = 12;
    EXPECT_THROW(
        try { sequence.run(jobs); } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "item 12");
          throw;
        },
        std::runtime_error);
    // Everything before the failed item was handed on, nothing after it.
    EXPECT_THAT(sequence.results, ElementsAreArray(sequence.expected(12)));
  }
}

// Batches of very different sizes (long lines): the budget bounds the bytes held, not
// just the number of batches.
TEST(OrderedPipeline, ABudgetBoundsTheBytesHeldWhateverTheJobs) {
  const std::vector<std::size_t> sizes = {10, 1000, 1000, 10, 1000, 1000, 1000, 10, 1000, 10};
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "with a budget of 1500" : "without a budget");
    std::size_t read = 0, held = 0, maxHeld = 0;
    std::atomic<bool> allRead{false};
    std::vector<std::size_t> results;
    InFlightBudget<Item> limit;
    if (limited) {
      limit.budget = 1500;
      limit.weight = [](const Item& item) { return item.payload.size(); };
    }
    runInOrder<Item, std::size_t>(
        8,
        [&](Item& item) {
          if (read == sizes.size()) return false;
          item.payload.assign(sizes[read++], 'x');
          allRead = read == sizes.size();
          held += item.payload.size();
          maxHeld = std::max(maxHeld, held);
          return true;
        },
        [&](const Item& item) {
          // Without a budget nothing holds the reader back: the work waits until every
          // batch was read, so that all are held at once.
          while (!limited && allRead.load() == false) std::this_thread::yield();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return item.payload.size();
        },
        [&](std::size_t&& size) {
          held -= size;
          results.push_back(size);
        },
        limit);
    EXPECT_THAT(results, ElementsAreArray(sizes));
    if (limited) {
      // Under the budget before the last batch was read, so at most budget + one batch.
      EXPECT_LT(maxHeld, 1500u + 1000u);
    } else {
      EXPECT_EQ(maxHeld, 6040u) << "the fixture no longer shows what the budget prevents";
    }
  }
}

#if defined(KELS_CAN_REFUSE_THREADS)
TEST(OrderedPipeline, WithoutThreadsTheCallerWorksAloneOneBatchAtATime) {
  const kels::testing::NoThreadCanStart noThreads;
  ASSERT_THROW(std::thread([] {}).join(), std::system_error) << "the fixture starts threads";
  Sequence sequence(40);
  sequence.run(8);
  EXPECT_THAT(sequence.results, ElementsAreArray(sequence.expected(40)));
  EXPECT_THAT(sequence.workThreads, ElementsAreArray({std::this_thread::get_id()}));
  EXPECT_EQ(sequence.maxHeld, 1);

  Sequence failing(30);
  failing.failAt = 12;
  EXPECT_THROW(failing.run(8), std::runtime_error);
  EXPECT_THAT(failing.results, ElementsAreArray(failing.expected(12)));
}
#endif

TEST(OrderedPipeline, AnExceptionFromDoneStopsTheWorkers) {
  int read = 0;
  EXPECT_THROW((runInOrder<Item, int>(
                   4,
                   [&](Item& item) {
                     item.number = read++;
                     return read <= 1000;
                   },
                   [](const Item& item) { return item.number; },
                   [](int&& result) {
                     if (result == 3) throw std::runtime_error("output failed");
                   })),
               std::runtime_error);
  // Reading stopped at the failure: at most a window of batches beyond it was read.
  EXPECT_LE(read, 3 + 1 + 4 + 2);
}

}  // namespace
}  // namespace bootrom_classify
