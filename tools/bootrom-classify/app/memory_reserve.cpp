#include "memory_reserve.h"

#include <cstdlib>

namespace bootrom_classify {

namespace {

// Untouched, it costs address space only.
void* reserved = nullptr;

void giveBackAndFail() {
  std::free(reserved);
  reserved = nullptr;
  throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve() : previous(std::set_new_handler(giveBackAndFail)) {
  reserved = std::malloc(kBytes);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(previous);
  std::free(reserved);
  reserved = nullptr;
}

}  // namespace bootrom_classify
