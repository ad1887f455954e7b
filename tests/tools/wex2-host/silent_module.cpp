// A module library whose stop phase is never confirmed, to show the host's time-out.
#include <string>

#include "wex2_module.h"

namespace {
struct SilentModule : zib::iface::wex2::Module {
  SilentModule() : Module("SILENT") {}
  void stopModule() override {}
} theModule;
}  // namespace

extern "C" __attribute__((visibility("default"))) zib::iface::wex2::IModule* GetWex2Module(
    const std::string& name) {
  return zib::iface::wex2::Module::GetModule(name);
}
