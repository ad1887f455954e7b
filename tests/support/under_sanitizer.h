// KELS_UNDER_SANITIZER: set in a build under AddressSanitizer or ThreadSanitizer, for the
// few tests that must do less there. Such a build reserves more address space than a
// test's memory limit (ulimit -v) allows, and runs a long differential many times slower,
// while the fuzz leg already runs the same comparisons under the sanitizers.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELS_UNDER_SANITIZER 1
#endif
