/*
 * Both Boost handlers pass through reportAssertionFailure, which picks its loader afresh for each
 * failure. The atomic pointer behind that choice is shared by the whole process, so a
 * ScopedAssertionLoader on one thread also redirects failures on the others.
 */
#include "assertion_hook.h"

#include <atomic>

#include <boost/assert.hpp>

#include "mav_log.h"

namespace zib::telvik::quon {

namespace {

// nullptr: the platform's loader.
std::atomic<ILibraryLoader*> substituteLoader{nullptr};

ILibraryLoader& currentLoader() {
  ILibraryLoader* loader = substituteLoader.load(std::memory_order_acquire);
  return loader ? *loader : platformLibraryLoader();
}

}  // namespace

void reportAssertionFailure(const char* expression, const char* message, const char* function,
                            const char* file, long line) {
  ILibraryLoader& loader = currentLoader();
  void* library = loader.load("orx.mav.dll");
  if (!library) return;
  const LibraryFunction log = loader.lookUp(library, "mav_sds_log");
  const LibraryFunction fatal = loader.lookUp(library, "mav_sds_fatal");
  // Both are needed before anything is written, because the result of sdsFatal is the last
  // argument of sdsLog.
  if (!log || !fatal) return;
  const auto sdsLog = reinterpret_cast<mav_sds_log_fn>(log);
  const auto sdsFatal = reinterpret_cast<mav_sds_fatal_fn>(fatal);
  sdsLog(file, static_cast<int>(line), function, "BOOST",
         sdsFatal(1, 11504, "assertion (%s) failed: %s", expression, message));
}

// The exchange saves the loader it displaces, so nested scopes restore correctly only when they
// end in reverse order; the object refers to `loader` without owning it.
ScopedAssertionLoader::ScopedAssertionLoader(ILibraryLoader& loader)
    : previous(substituteLoader.exchange(&loader, std::memory_order_acq_rel)) {}

ScopedAssertionLoader::~ScopedAssertionLoader() {
  substituteLoader.store(previous, std::memory_order_release);
}

}  // namespace zib::telvik::quon

namespace boost {

// The empty text gives the second %s of the format a valid string.
void assertion_failed(char const* expr, char const* function, char const* file, long line) {
  zib::telvik::quon::reportAssertionFailure(expr, "", function, file, line);
}

void assertion_failed_msg(char const* expr, char const* msg, char const* function, char const* file,
                          long line) {
  zib::telvik::quon::reportAssertionFailure(expr, msg, function, file, line);
}

}  // namespace boost
