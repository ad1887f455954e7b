/*
 * Adapts the platform's library functions to ILibraryLoader, passing arguments and results through
 * unchanged.
 */
#include "library_loader.h"

#include "dynamic_library.h"

namespace zib::telvik::quon {

namespace {

class PlatformLibraryLoader final : public ILibraryLoader {
 public:
  void* load(const char* fileName) override { return platform::loadLibrary(fileName); }
  LibraryFunction lookUp(void* library, const char* name) override {
    return platform::findFunction(library, name);
  }
};

}  // namespace

ILibraryLoader& platformLibraryLoader() {
  // Built on the first call, so it is usable even during static initialisation.
  static PlatformLibraryLoader loader;
  return loader;
}

}  // namespace zib::telvik::quon
