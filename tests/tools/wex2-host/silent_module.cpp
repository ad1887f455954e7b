// A module library whose stop phase is never confirmed, to show the host's time-out.
#include <string>

#include "platform_export.h"
#include "wex2_module.h"

namespace {
struct SilentModule : zib::iface::wex2::Module {
  SilentModule() : Module("SILENT") {}
  void stopModule() override {}
} theModule;
}  // namespace

extern "C" ZIB_EXPORT zib::iface::wex2::IModule* GetWex2Module(const std::string& name) {
  return zib::iface::wex2::Module::GetModule(name);
}
