// A maintenance observer for tests: it keeps every value it is told, with the telling
// thread, and can run a test's action inside its update (to show what the State does
// when an observer calls back into it). Its records are written by the thread that
// tells it; read them only once that thread is idle.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kelimaintenance.h"

namespace kels::testing {

class RecordingObserver final : public zib::iface::kelimaintenance::IMaintenanceObserver {
 public:
  explicit RecordingObserver(std::string name = "", std::vector<std::string>* journal = nullptr)
      : name_(std::move(name)), journal_(journal) {}

  void update(bool value) override {
    values.push_back(value);
    threads.push_back(std::this_thread::get_id());
    if (journal_) journal_->push_back(name_ + (value ? ":true" : ":false"));
    if (onUpdate) onUpdate(value);
  }

  std::vector<bool> values;
  std::vector<std::thread::id> threads;
  std::function<void(bool)> onUpdate;

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

}  // namespace kels::testing
