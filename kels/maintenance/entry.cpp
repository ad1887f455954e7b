// The library's one module object and its only export.
#include <string>

#include "module.h"

#if defined(_WIN32)
#define KELS_ENTRY_EXPORT __declspec(dllexport)
#else
#define KELS_ENTRY_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// Built while the library loads, destroyed while it unloads.
zib::telvik::kels::maintenance::Module theModule;
}  // namespace

extern "C" KELS_ENTRY_EXPORT zib::iface::wex2::IModule* GetWex2Module(const std::string& name) {
  return zib::iface::wex2::Module::GetModule(name);
}
