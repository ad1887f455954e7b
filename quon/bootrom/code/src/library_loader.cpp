#include "library_loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <dlfcn.h>

#include <string>
#endif

namespace zib::telvik::quon {

namespace {

#if defined(_WIN32)

class WindowsLibraryLoader final : public ILibraryLoader {
 public:
  void* load(const char* fileName) override {
    return reinterpret_cast<void*>(LoadLibraryA(fileName));
  }
  LibraryFunction lookUp(void* library, const char* name) override {
    return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
  }
};
using PlatformLoader = WindowsLibraryLoader;

#else

// "NAME.dll" is the Windows file name of what is "libNAME.so" here.
std::string nativeFileName(const char* fileName) {
  std::string name = fileName;
  const std::string dll = ".dll";
  if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0 &&
      name.find('/') == std::string::npos) {
    name = "lib" + name.substr(0, name.size() - dll.size()) + ".so";
  }
  return name;
}

class DlopenLibraryLoader final : public ILibraryLoader {
 public:
  void* load(const char* fileName) override {
    return dlopen(nativeFileName(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  LibraryFunction lookUp(void* library, const char* name) override {
    return reinterpret_cast<LibraryFunction>(dlsym(library, name));
  }
};
using PlatformLoader = DlopenLibraryLoader;

#endif

}  // namespace

ILibraryLoader& platformLibraryLoader() {
  static PlatformLoader loader;
  return loader;
}

}  // namespace zib::telvik::quon
