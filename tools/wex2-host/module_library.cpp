#include "module_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace wex2host {

namespace {

#if defined(_WIN32)
std::string lastError() { return "Windows error " + std::to_string(GetLastError()); }
void* load(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* lookUp(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void unload(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
std::string lastError() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}
void* load(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* lookUp(void* handle, const char* name) { return dlsym(handle, name); }
void unload(void* handle) { dlclose(handle); }
#endif

}  // namespace

ModuleLibrary::~ModuleLibrary() { close(); }

std::optional<ModuleLibrary::Error> ModuleLibrary::open(const std::string& path) {
  close();
  // A bare file name would send the loader searching the system's folders.
  const bool hasFolder =
      path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
  const std::string where = hasFolder ? path : "./" + path;
  handle_ = load(where);
  if (!handle_) return Error{Failure::NotLoadable, lastError()};
  entry_ = reinterpret_cast<EntryPoint>(lookUp(handle_, kEntryPointName));
  if (!entry_) {
    std::string detail = lastError();
    close();
    return Error{Failure::NoEntryPoint, detail};
  }
  return std::nullopt;
}

void ModuleLibrary::close() {
  if (handle_) unload(handle_);
  handle_ = nullptr;
  entry_ = nullptr;
}

}  // namespace wex2host
