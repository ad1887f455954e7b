// Loads a module library by its path with the platform's dynamic loader and finds its
// entry point, the way the host does.
//
//   ModuleLibrary lib;
//   if (auto error = lib.open(path)) { ... *error says what went wrong ... }
//   IModule* m = lib.entry()("KELS_MAINTENANCE");
//   ... once the module has terminated and nothing runs its code any more:
//   lib.close();
//
// A library that is not closed stays loaded until the process ends: its module may
// still have work queued, and the host's libraries may still hold its objects.
#pragma once

#include <optional>
#include <string>

#include "imodule.h"

namespace wex2host {

using EntryPoint = zib::iface::wex2::IModule* (*)(const std::string& name);

inline constexpr const char* kEntryPointName = "GetWex2Module";

class ModuleLibrary {
 public:
  enum class Failure { NotLoadable, NoEntryPoint };
  struct Error {
    Failure failure;
    std::string detail;
  };

  ModuleLibrary() = default;
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  std::optional<Error> open(const std::string& path);
  EntryPoint entry() const { return entry_; }
  // Unloads the library: its global objects are destroyed here.
  void close();

 private:
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
};

}  // namespace wex2host
