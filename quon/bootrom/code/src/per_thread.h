// PerThread<T>::mine() gives the calling thread a T of its own, built on the thread's
// first call and kept until the program ends: for state that threads would otherwise
// share and all write at every use (reference counts, buffers).
//
//   const CompiledPatterns& patterns = PerThread<CompiledPatterns>::mine().value;
//
//   PerThread<Writer>::Slot& slot = PerThread<Writer>::mine();
//   std::lock_guard<std::mutex> lock(slot.mutex);  // for a T that is written
//   slot.value.write(...);
//
// There are kSlots of them and each thread takes the next one on its first call, so
// memory stays bounded however many threads come and go; beyond kSlots a thread shares
// a slot with an earlier one. A T that is only read after it is built may be used
// without the slot's mutex; one that is written must be used under it, which costs one
// uncontended lock while no other thread shares the slot.
//
// The Ts are not thread_local objects: with MinGW's emulated thread-local storage the
// destructor of a thread_local may run after its storage has been freed. Only a plain
// pointer is thread_local here; the Ts are destroyed with the other static objects.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace zib::telvik::quon {

template <typename T>
class PerThread {
 public:
  static constexpr std::size_t kSlots = 64;

  struct Slot {
    T value;
    std::mutex mutex;
  };

  static Slot& mine() {
    thread_local Slot* slot = nullptr;
    if (slot == nullptr) slot = &take();
    return *slot;
  }

 private:
  static Slot& take() {
    static std::array<std::once_flag, kSlots> built;
    static std::array<std::unique_ptr<Slot>, kSlots> slots;
    static std::atomic<std::size_t> next{0};
    const std::size_t index = next++ % kSlots;
    std::call_once(built[index], [index] { slots[index] = std::make_unique<Slot>(); });
    return *slots[index];
  }
};

}  // namespace zib::telvik::quon
