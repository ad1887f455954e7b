#include "ao_registry.h"

#include <algorithm>

namespace zib::iface::ao {

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

void Registry::add(const std::shared_ptr<ActiveObjectShared>& object) {
  std::lock_guard lock(mutex_);
  live_.push_back(object);
}

void Registry::remove(const std::shared_ptr<ActiveObjectShared>& object, std::size_t discarded) {
  {
    std::lock_guard lock(mutex_);
    live_.erase(std::remove(live_.begin(), live_.end(), object), live_.end());
    discarded_ += discarded;
  }
  idle_.notify_all();
}

void Registry::recordCreation(control::Creation creation) {
  std::lock_guard lock(mutex_);
  creations_.push_back(std::move(creation));
}

void Registry::notifyIdle() {
  // Taking the lock orders this wake-up after a waiter's test, so none is lost.
  { std::lock_guard lock(mutex_); }
  idle_.notify_all();
}

void Registry::notePost() { ++posts_; }

bool Registry::allIdleLocked() const {
  // The objects are looked at one after the other: a task may post to one already looked
  // at and end before its own object's turn. A post during the look means work goes on.
  const auto posts = posts_.load();
  const bool idle =
      std::all_of(live_.begin(), live_.end(), [](const auto& o) { return o->idle(); });
  return idle && posts_.load() == posts;
}

bool Registry::waitAllIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return allIdleLocked(); });
}

std::vector<control::Creation> Registry::creations() {
  std::lock_guard lock(mutex_);
  return creations_;
}

std::vector<control::Stats> Registry::liveStats() {
  std::lock_guard lock(mutex_);
  std::vector<control::Stats> out;
  for (const auto& o : live_) {
    std::lock_guard ol(o->mutex);
    out.push_back({o->name, o->thread, o->posted, o->ran, o->threw});
  }
  return out;
}

std::size_t Registry::discarded() {
  std::lock_guard lock(mutex_);
  return discarded_;
}

namespace control {
bool waitAllIdle(std::chrono::milliseconds timeout) { return registry().waitAllIdle(timeout); }
std::vector<Creation> creations() { return registry().creations(); }
std::vector<Stats> liveStats() { return registry().liveStats(); }
std::size_t discardedTasks() { return registry().discarded(); }
}  // namespace control

}  // namespace zib::iface::ao
