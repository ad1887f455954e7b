// WorkerThreads starts an owner's worker threads as they are wanted, up to a number, and
// joins them. A thread that cannot be started (no thread or no memory for its stack to be
// had, as under an address-space limit) is not an error: the number is lowered to those
// started, and no more are tried.
//
//   WorkerThreads workers(jobs);
//   if (!workers.full()) workers.start([this] { workLoop(); });   // under the owner's lock
//   ...; stopping = true; wake them; workers.join();              // before the owner goes
#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace bootrom_classify {

class WorkerThreads {
 public:
  explicit WorkerThreads(unsigned most) : limit(most) { threads.reserve(most); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() { join(); }

  // False when no thread could be had.
  template <typename Loop>
  bool start(Loop&& loop) {
    try {
      threads.emplace_back(std::forward<Loop>(loop));
      return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    limit = static_cast<unsigned>(threads.size());
    return false;
  }

  // Once the loops have been told to end.
  void join() {
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

  bool full() const { return threads.size() >= limit; }
  bool empty() const { return threads.empty(); }
  // The threads there may be: the number asked for, or those started once one failed.
  unsigned most() const { return limit; }

 private:
  unsigned limit;
  std::vector<std::thread> threads;  // reserved: starting one never moves the others
};

}  // namespace bootrom_classify
