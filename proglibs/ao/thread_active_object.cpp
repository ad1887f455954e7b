#include "thread_active_object.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>

#include "ao_registry.h"
#include "mav_log.h"
#include "thread_name.h"

namespace zib::iface::ao {

namespace {

void reportFailure(const std::string& name, const char* what) {
  mav_sds_log(__FILE__, __LINE__, "zib::iface::ao::ThreadActiveObject::run", "AO",
              mav_sds_fatal(1, 11504, "task on active object %s threw: %s", name.c_str(), what));
}

void runOne(ActiveObjectShared& s, const Task& task) {
  try {
    task();
    return;
  } catch (const std::exception& e) {
    reportFailure(s.name, e.what());
  } catch (...) {
    reportFailure(s.name, "an exception of unknown type");
  }
  std::lock_guard lock(s.mutex);
  ++s.threw;
}

void workerLoop(const std::shared_ptr<ActiveObjectShared>& s) {
  setCurrentThreadName(s->name);
  std::unique_lock lock(s->mutex);
  for (;;) {
    s->wake.wait(lock, [&] { return s->stop || !s->queue.empty(); });
    if (s->stop) return;
    Task task = std::move(s->queue.front());
    s->queue.pop_front();
    s->running = true;
    lock.unlock();
    runOne(*s, task);
    task = nullptr;  // what the task holds is released before the object counts as idle
    lock.lock();
    s->running = false;
    ++s->ran;
    if (s->queue.empty()) {
      lock.unlock();
      registry().notifyIdle();
      lock.lock();
    }
  }
}

}  // namespace

IActiveObject::~IActiveObject() = default;

ThreadActiveObject::ThreadActiveObject(const std::string& name)
    : shared_(std::make_shared<ActiveObjectShared>()) {
  shared_->name = name;
  std::promise<std::thread::id> started;
  auto id = started.get_future();
  thread_ = std::thread([s = shared_, &started] {
    started.set_value(std::this_thread::get_id());
    workerLoop(s);
  });
  shared_->thread = id.get();
  registry().add(shared_);
}

ThreadActiveObject::~ThreadActiveObject() {
  std::deque<Task> discarded;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    discarded.swap(shared_->queue);
  }
  shared_->wake.notify_all();
  registry().remove(shared_, discarded.size());
  if (std::this_thread::get_id() == shared_->thread) {
    thread_.detach();
  } else {
    thread_.join();
  }
  // `discarded` goes here, outside every lock: what the tasks held is released.
}

const std::string& ThreadActiveObject::getName() const { return shared_->name; }

std::size_t ThreadActiveObject::getQueueLength() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queue.size();
}

bool ThreadActiveObject::isIdle() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queue.empty() && !shared_->running;
}

void ThreadActiveObject::post(const Task& task) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(task);
    ++shared_->posted;
  }
  shared_->wake.notify_one();
}

bool ThreadActiveObject::isAoThread() const {
  return std::this_thread::get_id() == shared_->thread;
}

std::thread::id ThreadActiveObject::threadId() const { return shared_->thread; }

}  // namespace zib::iface::ao
