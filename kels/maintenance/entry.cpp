// The library's one module object and its only export.
#include <string>

#include "module.h"
#include "platform_export.h"

namespace {
// Built while the library loads, destroyed while it unloads.
zib::telvik::kels::maintenance::Module theModule;
}  // namespace

extern "C" ZIB_EXPORT zib::iface::wex2::IModule* GetWex2Module(const std::string& name) {
  return zib::iface::wex2::Module::GetModule(name);
}
