// An active object whose tasks run when the test says so, on the test's own thread,
// and whose answer to isAoThread the test sets. It shows what code does when a task
// runs where it must not.
#pragma once

#include <deque>
#include <string>

#include "i_active_object.h"

namespace kels::testing {

class ManualActiveObject final : public zib::iface::ao::IActiveObject {
 public:
  explicit ManualActiveObject(bool onAoThread = true) : onAoThread_(onAoThread) {}

  const std::string& getName() const override { return name_; }
  std::size_t getQueueLength() const override { return tasks_.size(); }
  bool isIdle() const override { return tasks_.empty(); }
  void post(const zib::iface::ao::Task& task) override {
    tasks_.push_back(task);
    ++posted_;
  }
  bool isAoThread() const override { return onAoThread_; }

  void setOnAoThread(bool on) { onAoThread_ = on; }
  std::size_t posted() const { return posted_; }
  // Runs the queued tasks, also those they post, in order.
  void runAll() {
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }

 private:
  std::string name_ = "manual";
  bool onAoThread_;
  std::deque<zib::iface::ao::Task> tasks_;
  std::size_t posted_ = 0;
};

}  // namespace kels::testing
