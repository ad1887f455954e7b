#include "address_space_limit.h"

#include <limits>

#if defined(__GLIBC__)
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#endif

namespace bootrom_classify {

#if defined(__GLIBC__)

namespace {

// backtrace() loads the unwinder glibc keeps for the whole process, the same one its
// frames unwind through.
void loadTheUnwinder() {
  void* frame[1];
  (void)backtrace(frame, 1);
}

void smallerStacksForThreads() {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  std::size_t size = 0;
  if (pthread_attr_getstacksize(&attributes, &size) == 0 && size > kLimitedThreadStack &&
      pthread_attr_setstacksize(&attributes, kLimitedThreadStack) == 0) {
    (void)pthread_setattr_default_np(&attributes);
  }
  pthread_attr_destroy(&attributes);
}

// The limit in bytes, 0 for none.
rlim_t addressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

}  // namespace

void prepareForAddressSpaceLimit() {
  loadTheUnwinder();
  if (addressSpaceLimit() == 0) return;
  (void)mallopt(M_ARENA_MAX, static_cast<int>(threadsTheAddressSpaceAllows()));
  smallerStacksForThreads();
}

unsigned threadsTheAddressSpaceAllows() {
  const rlim_t limit = addressSpaceLimit();
  if (limit == 0) return std::numeric_limits<unsigned>::max();
  return static_cast<unsigned>(std::clamp<rlim_t>(limit / kAddressSpacePerJob, 1, 1024));
}

#else

void prepareForAddressSpaceLimit() {}
unsigned threadsTheAddressSpaceAllows() { return std::numeric_limits<unsigned>::max(); }

#endif

}  // namespace bootrom_classify
