// An active object backed by one std::thread: tasks run one at a time, in posting
// order. A task that throws is reported as a fatal diagnostic and the next one runs.
//
// Destruction: the task that is running finishes; tasks still queued are discarded
// without running, because what they refer to may already be gone (a library that is
// being unloaded). When the last reference goes on the object's own thread, the thread
// is left to finish that task and end by itself.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "i_active_object.h"

namespace zib::iface::ao {

struct ActiveObjectShared;

class ThreadActiveObject final : public IActiveObject {
 public:
  explicit ThreadActiveObject(const std::string& name);
  ~ThreadActiveObject() override;

  const std::string& getName() const override;
  std::size_t getQueueLength() const override;
  bool isIdle() const override;
  void post(const Task& task) override;
  bool isAoThread() const override;

  std::thread::id threadId() const;

 private:
  std::shared_ptr<ActiveObjectShared> shared_;
  std::thread thread_;
};

}  // namespace zib::iface::ao
