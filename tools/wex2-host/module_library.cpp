#include "module_library.h"

#include "dynamic_library.h"

namespace wex2host {

namespace platform = zib::telvik::platform;

std::optional<ModuleLibrary::Error> ModuleLibrary::open(const std::string& path) {
  close();
  // A bare file name would send the loader searching the system's folders.
  const bool hasFolder =
      path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
  handle_ = platform::loadLibrary(hasFolder ? path : "./" + path);
  if (!handle_) return Error{Failure::NotLoadable, platform::loaderError()};
  entry_ = reinterpret_cast<EntryPoint>(platform::findFunction(handle_, kEntryPointName));
  if (!entry_) {
    std::string detail = platform::loaderError();
    close();
    return Error{Failure::NoEntryPoint, detail};
  }
  return std::nullopt;
}

void ModuleLibrary::close() {
  if (handle_) platform::unloadLibrary(handle_);
  handle_ = nullptr;
  entry_ = nullptr;
}

}  // namespace wex2host
