// The stand-in's own bookkeeping: the state an active object shares with its thread,
// and the registry of live objects that waitAllIdle and the statistics read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ao_control.h"
#include "i_active_object.h"

namespace zib::iface::ao {

struct ActiveObjectShared {
  std::string name;
  std::thread::id thread;
  mutable std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  std::deque<Task> queue;
  bool running = false;
  bool stop = false;
  std::size_t posted = 0;
  std::size_t ran = 0;
  std::size_t threw = 0;

  bool idle() const {
    std::lock_guard lock(mutex);
    return queue.empty() && !running;
  }
};

class Registry {
 public:
  void add(const std::shared_ptr<ActiveObjectShared>& object);
  void remove(const std::shared_ptr<ActiveObjectShared>& object, std::size_t discarded);
  void recordCreation(control::Creation creation);
  void notifyIdle();
  void notePost();
  bool waitAllIdle(std::chrono::milliseconds timeout);
  std::vector<control::Creation> creations();
  std::vector<control::Stats> liveStats();
  std::size_t discarded();

 private:
  bool allIdleLocked() const;

  std::mutex mutex_;  // lock order: this one, then an object's
  std::condition_variable idle_;
  std::vector<std::shared_ptr<ActiveObjectShared>> live_;
  std::vector<control::Creation> creations_;
  std::size_t discarded_ = 0;
  std::atomic<std::uint64_t> posts_{0};  // every post ever, to see one during a look
};

// Never destroyed: active objects may end while the process unloads its libraries.
Registry& registry();

}  // namespace zib::iface::ao
