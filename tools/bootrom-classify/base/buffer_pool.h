// BufferPool keeps the strings that batches are written into, so that each batch's output
// goes into memory already touched instead of fresh pages (a fresh string of some
// megabytes costs its page faults as it grows, and freeing it hands them back):
//
//   BufferPool pool;
//   std::string out = pool.take();   // on a worker: empty, with the room of an earlier one
//   ...                              // the batch's records appended to `out`
//   pool.give(std::move(out));       // on the writing thread, once `out` is written
//
// take and give may be called on any threads at once. A string of more than
// kKeptBytes (a batch of huge lines) is freed, not kept, and so is one beyond the first
// `capacity` held: the pool never holds more than the batches in flight did.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bootrom_classify {

class BufferPool {
 public:
  static constexpr std::size_t kKeptBytes = std::size_t(16) << 20;

  explicit BufferPool(std::size_t capacity) : capacity(capacity) {}

  std::string take() {
    const std::lock_guard<std::mutex> guard(lock);
    if (kept.empty()) return std::string();
    std::string buffer = std::move(kept.back());
    kept.pop_back();
    return buffer;
  }

  void give(std::string&& buffer) {
    if (buffer.capacity() > kKeptBytes) return;
    buffer.clear();
    const std::lock_guard<std::mutex> guard(lock);
    if (kept.size() < capacity) kept.push_back(std::move(buffer));
  }

 private:
  const std::size_t capacity;
  std::mutex lock;
  std::vector<std::string> kept;  // under `lock`
};

}  // namespace bootrom_classify
