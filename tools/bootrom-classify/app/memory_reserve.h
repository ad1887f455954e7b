// Memory held back while a piece of work runs, given back at the first allocation that
// fails, just before std::bad_alloc is thrown: so that what unwinds has room to free what
// it holds (a JSON document's destructor allocates a stack of its children first).
//
//   {
//     const MemoryReserve reserve;  // for one thread's work: the handler is the process's
//     ...work that may run out of memory...
//   }  // the handler that was there before is put back
#pragma once

#include <cstddef>
#include <new>

namespace bootrom_classify {

class MemoryReserve {
 public:
  // Enough for the destructor of a document with arrays of two million items.
  static constexpr std::size_t kBytes = std::size_t(32) << 20;

  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

 private:
  std::new_handler previous;
};

}  // namespace bootrom_classify
