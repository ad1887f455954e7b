// Readies the program for an address-space limit (ulimit -v), once at the start of main,
// before any thread is started:
//
//   bootrom_classify::prepareForAddressSpaceLimit();
//
// glibc loads libgcc_s with dlopen the first time an exception unwinds through one of its
// own frames (std::call_once is pthread_once); when memory is short that load fails and
// glibc aborts the process ("libgcc_s.so.1 must be installed for unwinding to work")
// instead of letting std::bad_alloc reach the code that handles it. So it is loaded here,
// while there is room, whatever the limit.
//
// Under a limit, each thread's fixed reservations are made to fit it: glibc gives every
// thread an arena of its own that reserves 64 MiB of address space, and where the limit
// refuses one, each allocation of that thread tries again and falls back to a mapping of
// its own; and each thread's stack reserves the stack limit (8 MiB by default). So the
// default jobs (threadsTheAddressSpaceAllows) and the arenas are one for each
// kAddressSpacePerJob of the limit (a thread's arena and stack, and the batches in work
// for it), at least one, and the threads the program starts get stacks of
// kLimitedThreadStack. Without a limit nothing changes but the load. Elsewhere than glibc
// nothing is done and the jobs are not bounded.
#pragma once

#include <cstddef>

namespace bootrom_classify {

constexpr std::size_t kAddressSpacePerJob = std::size_t(96) << 20;
// Twice what a thread gets on Windows, where the tool runs with that.
constexpr std::size_t kLimitedThreadStack = std::size_t(2) << 20;

void prepareForAddressSpaceLimit();
unsigned threadsTheAddressSpaceAllows();

}  // namespace bootrom_classify
