// Reports failed Boost assertions of the code compiled with this unit as fatal
// diagnostics of the logging library (domain "BOOST"), and then returns to the asserting
// code. BOOST_ENABLE_ASSERT_HANDLER is in effect for everything that links the unit, so
// Boost calls boost::assertion_failed, defined here.
//
// The handler reaches the logging library by loading "orx.mav.dll" and looking up
// mav_sds_log and mav_sds_fatal anew on every failure; when the library or either
// function is missing it reports nothing. It keeps no state and throws nothing.
//
// Tests put a loader of their own in place of the platform's for a scope:
//
//   FakeLoader fake;
//   ScopedAssertionLoader scoped(fake);
//   boost::assertion_failed("x", "f", "file.hpp", 1);
#pragma once

#include "library_loader.h"

namespace zib::telvik::quon {

// Reports one failed assertion; `message` is the assertion's own text, or "" if none.
void reportAssertionFailure(const char* expression, const char* message, const char* function,
                            const char* file, long line);

// While it lives, the handler loads through `loader` instead of the platform's loader.
class ScopedAssertionLoader {
 public:
  explicit ScopedAssertionLoader(ILibraryLoader& loader);
  ~ScopedAssertionLoader();
  ScopedAssertionLoader(const ScopedAssertionLoader&) = delete;
  ScopedAssertionLoader& operator=(const ScopedAssertionLoader&) = delete;

 private:
  ILibraryLoader* previous;
};

}  // namespace zib::telvik::quon
