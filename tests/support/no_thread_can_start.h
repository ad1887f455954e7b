// While a NoThreadCanStart lives, every thread the process starts asks for a stack larger
// than the address space, so none can be started: as when a memory limit leaves no room
// for one. glibc only (KELS_CAN_REFUSE_THREADS is defined where it is available).
//
//   {
//     const kels::testing::NoThreadCanStart noThreads;
//     ...std::thread(...) throws std::system_error...
//   }
#pragma once

#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__)
#define KELS_CAN_REFUSE_THREADS 1
#include <pthread.h>

#include <cstddef>

namespace kels::testing {

class NoThreadCanStart {
 public:
  NoThreadCanStart() {
    pthread_getattr_default_np(&saved);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t(1) << 47);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoThreadCanStart() {
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&saved);
  }
  NoThreadCanStart(const NoThreadCanStart&) = delete;
  NoThreadCanStart& operator=(const NoThreadCanStart&) = delete;

 private:
  pthread_attr_t saved;
};

}  // namespace kels::testing
#endif
