// Under ThreadSanitizer and AddressSanitizer each program of the build (linked into every
// one by cmake/KelsOneCore.cmake) keeps to the core it starts on. The sanitizers' shadow memory
// makes the first write to each of its pages a fault that flushes the page tables' cache of every
// core the process runs on; on a virtual machine that costs more than the test's own work (a
// database test: 28 s of system time on two cores, 5 s on one, the same wall-clock time).
// ThreadSanitizer finds a race from the order of the accesses, not from their running at
// the same instant; the default build's tests run on every core.
#if (defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)) && defined(__linux__)
#include <sched.h>

namespace {

struct KeepToOneCore {
  KeepToOneCore() {
    const int core = sched_getcpu();
    if (core < 0) return;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(core, &only);
    sched_setaffinity(0, sizeof only, &only);
  }
};

const KeepToOneCore keepToOneCore;

}  // namespace
#endif
