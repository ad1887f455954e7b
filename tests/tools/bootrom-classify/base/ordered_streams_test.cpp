// Several streams of batches read and worked on at once, handed on stream after stream
// in order: what is handed on, what a stream that is dropped or fails leaves, and how
// much is held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "no_thread_can_start.h"
#include "ordered_streams.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAreArray;

struct Stream {
  int index;
  int length;    // batches
  int read = 0;  // by the one thread that reads it at a time
};

// Streams of random lengths (none among them) whose batches take random times, so that
// later ones finish first; what the calling thread heard, in order, and the most batches
// held at once (read and not yet handed on).
class Streams {
 public:
  Streams(int count, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) lengths.push_back(static_cast<int>(random() % 12));
  }

  // "begin 0", "0.0", "0.1", ..., "end 0", "begin 1", ... as one thread would tell them.
  std::vector<std::string> expected(int dropAfter = -1, int failing = -1, int failAt = 0) const {
    std::vector<std::string> heard;
    for (int i = 0; i < static_cast<int>(lengths.size()); ++i) {
      heard.push_back("begin " + std::to_string(i));
      for (int b = 0; b < lengths[i]; ++b) {
        if (i == failing && b == failAt) return heard;
        heard.push_back(std::to_string(i) + "." + std::to_string(b));
        if (i == 0 && b == dropAfter) break;
      }
      heard.push_back("end " + std::to_string(i));
    }
    return heard;
  }

  void run(unsigned jobs, const InFlightBudget<int>& budget = {}) {
    StreamSteps<Stream, int, std::string> steps;
    steps.open = [&](std::size_t i) {
      return std::make_unique<Stream>(Stream{static_cast<int>(i), lengths[i]});
    };
    steps.next = [&](Stream& stream, int& batch) {
      if (stream.index == failing && stream.read == failAt) throw std::runtime_error("unreadable");
      if (stream.read == stream.length) return false;
      batch = stream.read++;
      const int now = ++held;
      int most = maxHeld.load();
      while (now > most && !maxHeld.compare_exchange_weak(most, now)) {
      }
      return true;
    };
    steps.work = [&](const Stream& stream, const int& batch) {
      std::this_thread::sleep_for(std::chrono::microseconds((stream.index * 7 + batch * 13) % 300));
      return std::to_string(stream.index) + "." + std::to_string(batch);
    };
    steps.begin = [&](std::size_t i, Stream&) { heard.push_back("begin " + std::to_string(i)); };
    steps.done = [&](Stream& stream, std::string&& result) {
      --held;
      heard.push_back(result);
      return !(stream.index == 0 && result == "0." + std::to_string(dropAfter));
    };
    steps.end = [&](std::size_t i, Stream&) { heard.push_back("end " + std::to_string(i)); };
    runStreamsInOrder<Stream, int, std::string>(lengths.size(), jobs, steps, budget);
  }

  std::vector<int> lengths;
  std::vector<std::string> heard;
  std::atomic<int> held{0};
  std::atomic<int> maxHeld{0};
  int dropAfter = -1;
  int failing = -1;
  int failAt = 0;
};

TEST(OrderedStreams, HandOnAsOneThreadReadingThemInTurnForAnyJobs) {
  for (const unsigned jobs : {1u, 2u, 5u, 16u}) {
    Streams streams(60, jobs);
    streams.run(jobs);
    EXPECT_THAT(streams.heard, ElementsAreArray(streams.expected())) << jobs;
    // The oldest stream's own window beside that of the streams after it (and one more
    // counted here while it is handed on).
    EXPECT_LE(streams.maxHeld, 2 * (static_cast<int>(jobs) + 2) + 1) << jobs;
  }
}

TEST(OrderedStreams, ADroppedStreamEndsThereAndTheOthersGoOn) {
  Streams streams(20, 3);
  streams.lengths[0] = 10;
  streams.dropAfter = 2;
  streams.run(4);
  EXPECT_THAT(streams.heard, ElementsAreArray(streams.expected(2)));
}

TEST(OrderedStreams, AReadFailureReachesTheCallerAfterWhatWasReadBefore) {
  Streams streams(20, 5);
  streams.lengths[6] = 8;
  streams.failing = 6;
  streams.failAt = 5;
  EXPECT_THROW(streams.run(4), std::runtime_error);
  EXPECT_THAT(streams.heard, ElementsAreArray(streams.expected(-1, 6, 5)));
}

TEST(OrderedStreams, ABudgetLetsManySmallBatchesAheadWithinItsBytes) {
  Streams streams(300, 9);
  for (int& length : streams.lengths) length = 1;
  // Each batch weighs 1: a budget of 1000 holds no batch back, only the count does.
  streams.run(2, {1000, [](const int&) { return std::size_t(1); }});
  EXPECT_THAT(streams.heard, ElementsAreArray(streams.expected()));
  // Four windows of the two jobs' four batches ahead, one beside them.
  EXPECT_LE(streams.maxHeld, 4 * 4 + 4 + 1);
  EXPECT_GT(streams.maxHeld, 2 * 4 + 1) << "the fixture no longer reads ahead";
}

#if defined(KELS_CAN_REFUSE_THREADS)
TEST(OrderedStreams, WithoutThreadsTheCallerTakesEveryStep) {
  const kels::testing::NoThreadCanStart noThreads;
  ASSERT_THROW(std::thread([] {}).join(), std::system_error) << "the fixture starts threads";
  Streams streams(30, 11);
  streams.run(8);
  EXPECT_THAT(streams.heard, ElementsAreArray(streams.expected()));
}
#endif

}  // namespace
}  // namespace bootrom_classify
