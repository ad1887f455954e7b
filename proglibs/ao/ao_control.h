// Host-side controls of the active-object stand-in: what was made, what ran, and a way
// to wait until all work has settled.
//
//   zib::iface::ao::control::waitAllIdle(std::chrono::seconds(5));
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "i_active_object.h"

namespace zib::iface::ao::control {

// One createActiveObject call, with its argument and its calling thread.
struct Creation {
  std::string name;
  std::thread::id calledOn;
  std::thread::id objectThread;
};

// Counters of one live active object.
struct Stats {
  std::string name;
  std::thread::id thread;
  std::size_t posted = 0;
  std::size_t ran = 0;
  std::size_t threw = 0;
};

// Waits until every live active object has an empty queue and runs no task, also when
// tasks keep posting to each other. False when the time-out comes first.
ZIB_AO_API bool waitAllIdle(std::chrono::milliseconds timeout);

ZIB_AO_API std::vector<Creation> creations();
ZIB_AO_API std::vector<Stats> liveStats();
// Tasks discarded because their active object ended before running them.
ZIB_AO_API std::size_t discardedTasks();

}  // namespace zib::iface::ao::control
