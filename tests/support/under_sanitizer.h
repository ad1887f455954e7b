// KELS_UNDER_SANITIZER: set in a build under AddressSanitizer or ThreadSanitizer, for the
// few tests that must do less there. Such a build reserves more address space than a
// test's memory limit (ulimit -v) allows, and runs a long differential many times slower,
// while the fuzz leg already runs the same comparisons under the sanitizers.
//
// kels::testing::repeats(n): how many of a test's n repeats (random seeds, trials, output
// forms of the same reading) run, all of them but under ThreadSanitizer, where each of the
// many threads such a test starts costs the most: there the first only. A race lies on a
// path the threads take, which the first repeat takes too; what the other repeats find is
// found by the default build and AddressSanitizer's, which run them all.
//
//   for (std::uint32_t seed = 1; seed <= kels::testing::repeats(3); ++seed) ...
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELS_UNDER_SANITIZER 1
#endif

namespace kels::testing {

constexpr std::size_t repeats(std::size_t all) {
#if defined(__SANITIZE_THREAD__)
  return all < 1 ? all : 1;
#else
  return all;
#endif
}

}  // namespace kels::testing
