#include "thread_active_object.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "ao_registry.h"
#include "mav_log.h"
#include "thread_name.h"

#if defined(_WIN32)
#include <pthread.h>
#include <windows.h>
#include <winternl.h>
#endif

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
    if (s->stop) s->wake.notify_all();  // the destructor may wait for this task (finish)
    if (s->queue.empty()) {
      lock.unlock();
      registry().notifyIdle();
      lock.lock();
    }
  }
}

#if defined(_WIN32)
// Keeps this library loaded until the process ends, as a host keeps its own framework.
// Its threads may outlive the library that made their active object (see finish): a
// thread that ends after that library unloads still runs code of this one.
void pinThisLibrary() {
  static const bool pinned = [] {
    HMODULE self = nullptr;
    return GetModuleHandleExW(
               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
               reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&workerLoop)), &self) != 0;
  }();
  (void)pinned;
}

// Whether the calling thread holds the loader lock, as it does inside DllMain. The lock's
// address is kept in the process environment block, at an offset that Windows has kept
// since NT and that Wine follows.
bool holdsLoaderLock() {
  constexpr std::size_t kLoaderLockOffset = sizeof(void*) == 4 ? 0xA0 : 0x110;
  // GCC 12 takes the segment-relative read inside NtCurrentTeb for an access out of bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  const auto* peb = reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#pragma GCC diagnostic pop
  const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + kLoaderLockOffset);
  return lock && lock->OwningThread ==
                     reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}
#endif

// Waits until the thread has run its last task and ended. `stop` is set: no task starts
// any more.
void finish(ActiveObjectShared& s, std::thread& thread) {
#if defined(_WIN32)
  // An active object often ends inside DllMain, as a global object of a library that
  // unloads. A thread takes the loader lock to end, and that lock is held there, so
  // joining would never return: wait only for the task that runs, if any, and let the
  // thread end by itself once the lock is free. At process exit the system has already
  // ended every other thread, and joining returns at once.
  const bool ended =
      WaitForSingleObject(pthread_gethandle(thread.native_handle()), 0) == WAIT_OBJECT_0;
  if (!ended && holdsLoaderLock()) {
    std::unique_lock lock(s.mutex);
    s.wake.wait(lock, [&] { return !s.running; });
    lock.unlock();
    thread.detach();
    return;
  }
#else
  (void)s;
#endif
  thread.join();
}

}  // namespace

IActiveObject::~IActiveObject() = default;

ThreadActiveObject::ThreadActiveObject(const std::string& name)
    : shared_(std::make_shared<ActiveObjectShared>()) {
  shared_->name = name;
#if defined(_WIN32)
  pinThisLibrary();
#endif
  // The id comes from the std::thread, not from the new thread itself: an active object
  // made while a library loads (a global object) is made under the Windows loader lock,
  // which a new thread must take before it runs, so waiting for it would never end.
  thread_ = std::thread([s = shared_] { workerLoop(s); });
  shared_->thread = thread_.get_id();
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
    finish(*shared_, thread_);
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
  // The copy (an allocation for a task that holds more than std::function keeps inline)
  // is made before the lock: other posters wait only for the move into the queue.
  Task copy = task;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(copy));
    ++shared_->posted;
  }
  registry().notePost();
  shared_->wake.notify_one();
}

bool ThreadActiveObject::isAoThread() const {
  return std::this_thread::get_id() == shared_->thread;
}

std::thread::id ThreadActiveObject::threadId() const { return shared_->thread; }

}  // namespace zib::iface::ao
