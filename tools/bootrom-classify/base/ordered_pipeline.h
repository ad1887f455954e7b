// runInOrder works on a sequence of batches in up to `jobs` threads and hands the
// results on in the order of the batches, as one thread would:
//
//   runInOrder<Batch, Result>(jobs, readNext, classify, write);
//
// `next` and `done` run on the calling thread, `work` on up to `jobs` worker threads that
// live as long as the call (started as batches arrive), so per-thread state that `work`
// builds once is kept for the whole sequence. `work` must be safe to run on several
// threads at once. With one job everything runs on the calling thread.
//
// At most jobs + 2 batches are held at once (read, in work, or done and waiting for an
// older one), so memory stays bounded however long the sequence is; the two beyond
// `jobs` keep the workers busy while the calling thread reads or writes. Batches are
// reused: `next` is handed a Batch that may hold an earlier batch and must replace all
// of it; its memory, already touched, is kept (a fresh megabyte costs the reading thread
// more in page faults than reading it). Where batches can be far larger than usual (a
// batch holds whole lines, and a line may be long), an InFlightBudget also bounds their
// bytes: no batch is read while those held weigh the budget or more, so at most the
// budget plus one batch is held, whatever the jobs. An exception from `work` passes to the caller
// when its result is due; one from `next` or `done` at once. The workers are stopped and joined
// before runInOrder returns or throws.
//
// A worker that cannot be started (no thread or no memory for its stack to be had, as under
// an address-space limit) is not an error: the batches go to the workers already started,
// and with none the calling thread works on each batch itself, one at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "worker_threads.h"

namespace bootrom_classify {

// How much the batches held at once may weigh (bytes, as `weight` counts them); no limit
// when `weight` is empty.
template <typename Batch>
struct InFlightBudget {
  std::size_t budget = 0;
  std::function<std::size_t(const Batch&)> weight;
};

namespace pipeline_detail {

// The batches in flight, oldest first, and the threads that work on them. Shared by the
// calling thread and the workers under `lock`; a batch being read (by the caller) or
// worked on (by one worker) is touched by that thread alone.
template <typename Batch, typename Result>
class OrderedWork {
 public:
  OrderedWork(unsigned jobs, const std::function<Result(const Batch&)>& work,
              const InFlightBudget<Batch>& limit)
      : work(work), limit(limit), workers(jobs) {}
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> guard(lock);
      stopping = true;
    }
    workAvailable.notify_all();
    workers.join();
  }

  // Reads batches with `next` and hands each result to `done` in order.
  void run(const std::function<bool(Batch&)>& next, const std::function<void(Result&&)>& done) {
    bool inputLeft = true;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      // With no worker the caller works alone and holds one batch at a time.
      const std::size_t window = workers.empty() ? 1 : static_cast<std::size_t>(workers.most()) + 2;
      if (!inFlight.empty() && inFlight.front().state == State::Ready) {
        Slot oldest = std::move(inFlight.front());
        inFlight.pop_front();
        guard.unlock();
        if (oldest.failure) std::rethrow_exception(oldest.failure);
        done(std::move(*oldest.result));
        oldest.result.reset();
        guard.lock();
        heldBytes -= oldest.weight;
        spare.push_back(std::move(oldest.batch));
      } else if (workers.empty() && queued != 0) {
        workOn(oldestQueued(), guard);
      } else if (inputLeft && inFlight.size() < window && withinBudget()) {
        Batch batch = takeSpare();
        guard.unlock();
        inputLeft = next(batch);
        const std::size_t weight = inputLeft && limit.weight ? limit.weight(batch) : 0;
        guard.lock();
        if (inputLeft) queue(std::move(batch), weight);
      } else if (inFlight.empty()) {
        return;
      } else {
        resultReady.wait(guard);
      }
    }
  }

 private:
  enum class State { Queued, Working, Ready };
  struct Slot {
    Batch batch;
    std::size_t weight = 0;
    State state = State::Queued;
    std::optional<Result> result;
    std::exception_ptr failure;
  };

  // Under `lock`: whether another batch may be read. A batch alone is always allowed, so
  // one heavier than the whole budget still gets through.
  bool withinBudget() const {
    return !limit.weight || inFlight.empty() || heldBytes < limit.budget;
  }

  // Under `lock`.
  Batch takeSpare() {
    if (spare.empty()) return Batch();
    Batch batch = std::move(spare.back());
    spare.pop_back();
    return batch;
  }

  // Under `lock`: appends the batch for a worker. Each of the first `jobs` batches starts
  // a worker of its own, so a short input starts no more threads than it has batches.
  void queue(Batch&& batch, std::size_t weight) {
    inFlight.push_back(Slot{std::move(batch), weight, State::Queued, std::nullopt, nullptr});
    heldBytes += weight;
    ++queued;
    if (!workers.full() && workers.start([this] { workLoop(); })) return;
    workAvailable.notify_one();
  }

  void workLoop() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      workAvailable.wait(guard, [this] { return stopping || queued != 0; });
      if (stopping) return;
      workOn(oldestQueued(), guard);
    }
  }

  // Under `guard`, released while `work` runs. Deque elements keep their address while
  // others are added or removed at the ends, and a slot leaves only once it is Ready.
  void workOn(Slot& slot, std::unique_lock<std::mutex>& guard) {
    slot.state = State::Working;
    --queued;
    guard.unlock();
    try {
      slot.result.emplace(work(slot.batch));
    } catch (...) {
      slot.failure = std::current_exception();
    }
    guard.lock();
    slot.state = State::Ready;
    if (&slot == &inFlight.front()) resultReady.notify_one();
  }

  // Under `lock`, with queued != 0.
  Slot& oldestQueued() {
    for (Slot& slot : inFlight) {
      if (slot.state == State::Queued) return slot;
    }
    std::terminate();  // queued counts the Queued slots: unreachable
  }

  const std::function<Result(const Batch&)>& work;
  const InFlightBudget<Batch>& limit;
  std::mutex lock;
  std::condition_variable workAvailable;  // a batch was queued, or stopping
  std::condition_variable resultReady;    // the oldest batch's result is ready
  std::deque<Slot> inFlight;              // in input order
  std::vector<Batch> spare;               // batches done with, to be read into again
  std::size_t queued = 0;                 // slots in inFlight that are Queued
  std::size_t heldBytes = 0;              // the weight of the slots in inFlight
  bool stopping = false;
  WorkerThreads workers;  // joined by the destructor, before the rest goes
};

}  // namespace pipeline_detail

template <typename Batch, typename Result>
void runInOrder(unsigned jobs, const std::function<bool(Batch&)>& next,
                const std::function<Result(const Batch&)>& work,
                const std::function<void(Result&&)>& done,
                const InFlightBudget<Batch>& limit = InFlightBudget<Batch>()) {
  if (jobs <= 1) {
    for (Batch batch; next(batch);) done(work(batch));
    return;
  }
  pipeline_detail::OrderedWork<Batch, Result>(jobs, work, limit).run(next, done);
}

}  // namespace bootrom_classify
