// runStreamsInOrder works on several sequences of batches at once (streams: the files of a
// run), in up to `jobs` threads that open and read the streams as well as work on their
// batches, and hands the results on stream after stream, each stream's in its order, as
// one thread reading the streams one after another would:
//
//   StreamSteps<File, Batch, Result> steps{open, next, work, begin, done, end};
//   runStreamsInOrder<File, Batch, Result>(files.size(), jobs, steps, budget);
//
// On the workers: `open(i)` makes stream i (the streams are opened in order, as the
// window allows), `next(stream, batch)` reads its next batch (one thread at a time for a
// stream, so a stream reads as it would alone), `work(stream, batch)` makes a batch's
// result (several threads at once). On the calling thread: `begin(i, stream)` once
// stream i is open and every stream before it has ended, `done(stream, result)` for each
// of its results in order, `end(i, stream)` after its last; then the stream is destroyed.
// Between those the calling thread opens and reads too, as it would for one stream, but
// works on no batch, so that a result due is handed on at once: the workers read only
// when they have no batch to work on.
// `done` returns false to drop the rest of its stream: nothing more of it is read, and
// its results still in flight are not handed on (`end` still is).
//
// Memory: the streams other than the oldest not yet ended (the one being handed on) are
// read only while fewer than jobs + 2 batches are in flight over all streams; the oldest
// may have that many of its own beyond them, so that a large file behind which small ones
// were read ahead still keeps every worker busy. So at most 2 × (jobs + 2) batches are held,
// and at most jobs + 3 streams are open. An InFlightBudget bounds their bytes the same way
// (a batch's weight is known once it is read: the budget may be passed by one batch for
// each thread reading at that moment);
// with one, the streams after the oldest may hold up to four times as many batches (at
// most 128, or jobs + 2 if more) while they weigh less than the budget, so that small
// files, a batch each, keep as much work in flight as the batches of a large one; as
// many streams are open at most, plus one.
// Batches are reused, as in runInOrder.
//
// An exception from `open` or `next` ends that stream; it passes to the caller from
// runStreamsInOrder after the stream's results read before it. One from `work` passes to
// the caller when its result is due, one from `begin`, `done` or `end` at once. The
// workers are stopped and joined before runStreamsInOrder returns or throws. A worker
// that cannot be started is not an error: with none at all the calling thread does every
// step itself, one batch at a time.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ordered_pipeline.h"
#include "worker_threads.h"

namespace bootrom_classify {

template <typename Stream, typename Batch, typename Result>
struct StreamSteps {
  std::function<std::unique_ptr<Stream>(std::size_t index)> open;
  std::function<bool(Stream&, Batch&)> next;
  std::function<Result(const Stream&, const Batch&)> work;
  std::function<void(std::size_t index, Stream&)> begin;
  std::function<bool(Stream&, Result&&)> done;
  std::function<void(std::size_t index, Stream&)> end;
};

namespace streams_detail {

// The streams from the oldest not yet ended to the last opened, their batches in flight,
// and the workers. Shared under `lock`; a stream being opened or read, and a batch being
// read or worked on, is touched by that thread alone.
template <typename Stream, typename Batch, typename Result>
class OrderedStreams {
 public:
  using Steps = StreamSteps<Stream, Batch, Result>;

  OrderedStreams(std::size_t count, unsigned jobs, const Steps& steps,
                 const InFlightBudget<Batch>& limit)
      : count(count),
        window(std::size_t(jobs) + 2),
        ahead(limit.weight ? std::max(window, std::min<std::size_t>(4 * window, 128)) : window),
        steps(steps),
        limit(limit),
        workers(jobs) {}
  OrderedStreams(const OrderedStreams&) = delete;
  OrderedStreams& operator=(const OrderedStreams&) = delete;
  ~OrderedStreams() {
    {
      std::lock_guard<std::mutex> guard(lock);
      stopping = true;
    }
    workAvailable.notify_all();
    workers.join();
  }

  void run() {
    std::unique_lock<std::mutex> guard(lock);
    workers.start([this] { workLoop(); });
    for (std::size_t index = 0; index < count; ++index) {
      while (open.empty() || !open.front().opened) step(guard);
      Slot& slot = open.front();
      if (!slot.stream) std::rethrow_exception(slot.failure);
      guard.unlock();
      steps.begin(index, *slot.stream);
      guard.lock();
      for (;;) {
        if (!slot.items.empty() && slot.items.front().state == State::Ready) {
          handOn(slot, guard);
        } else if (slot.ended && slot.items.empty()) {
          break;
        } else {
          step(guard);
        }
      }
      if (slot.failure) std::rethrow_exception(slot.failure);
      guard.unlock();
      steps.end(index, *slot.stream);
      std::unique_ptr<Stream> ended = std::move(slot.stream);
      ended.reset();  // closed outside the lock
      guard.lock();
      open.pop_front();
      workAvailable.notify_one();  // the window has room again
    }
  }

 private:
  enum class State { Queued, Working, Ready };
  struct Item {
    Batch batch;
    const Stream* stream;
    std::size_t weight = 0;
    State state = State::Queued;
    std::optional<Result> result;
    std::exception_ptr failure;
  };
  struct Slot {
    std::unique_ptr<Stream> stream;  // null while being opened, or when opening failed
    bool opened = false;
    bool busy = false;     // being read by a worker
    bool ended = false;    // read to its end, failed, or dropped
    bool dropped = false;  // `done` wants no more of it
    std::exception_ptr failure;
    std::deque<Item> items;  // in flight, in order; an Item keeps its address while others
                             // are added at the back or removed at the front
    std::size_t weight = 0;  // of `items`
  };

  // Under `guard`: while it waits, the calling thread reads, as the one thread of a single
  // stream would, so that the `jobs` workers are left to work on batches; with no worker
  // it takes every step itself.
  void step(std::unique_lock<std::mutex>& guard) {
    if (workers.empty()) {
      if (!workOnce(guard)) std::terminate();  // the oldest stream always has a step: unreachable
    } else if (!readOnce(guard)) {
      resultReady.wait(guard);
    }
  }

  // Under `guard`: hands on the oldest result of `slot`, the oldest stream.
  void handOn(Slot& slot, std::unique_lock<std::mutex>& guard) {
    Item item = std::move(slot.items.front());
    slot.items.pop_front();
    slot.weight -= item.weight;
    heldItems -= 1;
    heldBytes -= item.weight;
    const bool drop = slot.dropped;
    guard.unlock();
    bool goOn = true;
    if (!drop) {
      if (item.failure) std::rethrow_exception(item.failure);
      goOn = steps.done(*slot.stream, std::move(*item.result));
    }
    item.result.reset();
    guard.lock();
    if (!goOn) {
      slot.dropped = true;
      if (!slot.busy) slot.ended = true;
    }
    spare.push_back(std::move(item.batch));
    // One more may be read: a worker, or this thread as it waits (the others are busy or
    // have nothing to take, and each looks again when it ends a step).
    workAvailable.notify_one();
  }

  void workLoop() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
      if (!workOnce(guard)) workAvailable.wait(guard);
    }
  }

  // Under `guard`: one step, the most urgent first (work on a batch, then read one, then
  // open a stream); false when there is none to take.
  bool workOnce(std::unique_lock<std::mutex>& guard) {
    if (Item* item = oldestQueued()) {
      workOn(*item, guard);
      return true;
    }
    return readOnce(guard);
  }

  // Under `guard`: reads a batch, or opens the next stream; false when neither may be done.
  bool readOnce(std::unique_lock<std::mutex>& guard) {
    if (Slot* slot = readable()) {
      readFrom(*slot, guard);
    } else if (opened < count && open.size() <= ahead &&
               withinLimits(heldItems, heldBytes, ahead)) {
      openNext(guard);
    } else {
      return false;
    }
    return true;
  }

  // Under `lock`: the oldest batch that waits for a worker.
  Item* oldestQueued() {
    for (Slot& slot : open) {
      for (Item& item : slot.items) {
        if (item.state == State::Queued) return &item;
      }
    }
    return nullptr;
  }

  // Under `lock`: the oldest stream that may be read now.
  Slot* readable() {
    for (Slot& slot : open) {
      if (!slot.opened || slot.busy || slot.ended) continue;
      if (&slot == &open.front() ? withinLimits(slot.items.size(), slot.weight, window)
                                 : withinLimits(heldItems, heldBytes, ahead)) {
        return &slot;
      }
    }
    return nullptr;
  }

  // Nothing held is always within them, so that a batch heavier than the budget passes.
  bool withinLimits(std::size_t items, std::size_t bytes, std::size_t most) const {
    return items == 0 || (items < most && (!limit.weight || bytes < limit.budget));
  }

  void workOn(Item& item, std::unique_lock<std::mutex>& guard) {
    item.state = State::Working;
    guard.unlock();
    try {
      item.result.emplace(steps.work(*item.stream, item.batch));
    } catch (...) {
      item.failure = std::current_exception();
    }
    guard.lock();
    item.state = State::Ready;
    if (!open.front().items.empty() && &item == &open.front().items.front()) {
      resultReady.notify_one();
    }
  }

  void readFrom(Slot& slot, std::unique_lock<std::mutex>& guard) {
    slot.busy = true;
    heldItems += 1;  // counted from now, so that streams read at once stay within the count
    Batch batch = takeSpare();
    guard.unlock();
    bool got = false;
    std::exception_ptr failure;
    std::size_t weight = 0;
    try {
      got = steps.next(*slot.stream, batch);
      if (got && limit.weight) weight = limit.weight(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    slot.busy = false;
    if (got && !slot.dropped) {
      slot.items.push_back(
          Item{std::move(batch), slot.stream.get(), weight, State::Queued, std::nullopt, nullptr});
      slot.weight += weight;
      heldBytes += weight;
      if (!workers.full() && !stopping) workers.start([this] { workLoop(); });
      workAvailable.notify_one();
    } else {
      heldItems -= 1;
      spare.push_back(std::move(batch));
      slot.ended = true;
      slot.failure = failure;
      if (&slot == &open.front()) resultReady.notify_one();
    }
  }

  void openNext(std::unique_lock<std::mutex>& guard) {
    const std::size_t index = opened++;
    open.emplace_back();
    Slot& slot = open.back();
    guard.unlock();
    std::unique_ptr<Stream> stream;
    std::exception_ptr failure;
    try {
      stream = steps.open(index);
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    slot.stream = std::move(stream);
    slot.failure = failure;
    slot.opened = true;
    slot.ended = !slot.stream;
    workAvailable.notify_one();
    if (&slot == &open.front()) resultReady.notify_one();
  }

  // Under `lock`.
  Batch takeSpare() {
    if (spare.empty()) return Batch();
    Batch batch = std::move(spare.back());
    spare.pop_back();
    return batch;
  }

  const std::size_t count;
  const std::size_t window;  // batches in flight
  const std::size_t ahead;   // of the streams after the oldest, and streams open
  const Steps& steps;
  const InFlightBudget<Batch>& limit;
  std::mutex lock;
  std::condition_variable workAvailable;  // a step may be there to take, or stopping
  std::condition_variable resultReady;    // the oldest stream has a result, opened or ended
  std::deque<Slot> open;                  // from the oldest not ended, in order
  std::size_t opened = 0;                 // streams whose opening has begun
  std::vector<Batch> spare;               // batches done with, to be read into again
  std::size_t heldItems = 0;              // batches in flight over all streams
  std::size_t heldBytes = 0;              // and their weight
  bool stopping = false;
  WorkerThreads workers;  // joined by the destructor, before the rest goes
};

}  // namespace streams_detail

template <typename Stream, typename Batch, typename Result>
void runStreamsInOrder(std::size_t count, unsigned jobs,
                       const StreamSteps<Stream, Batch, Result>& steps,
                       const InFlightBudget<Batch>& limit = InFlightBudget<Batch>()) {
  streams_detail::OrderedStreams<Stream, Batch, Result>(count, jobs, steps, limit).run();
}

}  // namespace bootrom_classify
