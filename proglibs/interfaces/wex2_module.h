// The host's module framework: the base class of every module the host loads.
//
// A module derives from Module, gives its name to the constructor and overrides the
// phases it takes part in. The host drives the phases through the module's IModule
// handle (Module::GetModule); each phase is answered by its confirmation, which may
// come later and from any thread:
//
//   class MyModule : public Module {
//     void initModule() override { post([this] { ...; confirmInitModule(); }); }
//   };
//
// Phases without a confirmation of their own are answered by the base class. A real
// host binds to the slot order of the virtual operations: destructor, then the fourteen
// phases in the order of ZIB_WEX2_PHASES. Keep it.
#pragma once

#include <string>

#include "platform_export.h"

#if defined(ZIB_WEX2_BUILDING)
#define ZIB_WEX2_API ZIB_EXPORT
#else
#define ZIB_WEX2_API ZIB_IMPORT
#endif

// The fourteen phases in the framework's order; everything that lists phases is made
// from this list. OWN(name, Name): a phase that the module confirms itself with
// confirmName(); BASE(name): a phase without a confirmation of its own.
#define ZIB_WEX2_PHASES(OWN, BASE)        \
  OWN(initModule, InitModule)             \
  BASE(infraRegisterModule)               \
  OWN(registerModule, RegisterModule)     \
  OWN(connectModule, ConnectModule)       \
  BASE(recoverInternalModule)             \
  BASE(recoverSynchronizeModule)          \
  BASE(recoverCleanupModule)              \
  BASE(startupExternalModule)             \
  OWN(prepareModule, PrepareModule)       \
  BASE(startModule)                       \
  OWN(stopModule, StopModule)             \
  BASE(infraStopModule)                   \
  OWN(disconnectModule, DisconnectModule) \
  OWN(terminateModule, TerminateModule)

namespace zib::iface::wex2 {

// The host's handle on a module; opaque to modules.
class IModule;

class ModuleHandle;

class ZIB_WEX2_API Module {
 public:
  explicit Module(const std::string& name);
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The phases, virtual: initModule() ... terminateModule().
#define ZIB_WEX2_DECLARE_OWN(name, Name) virtual void name();
#define ZIB_WEX2_DECLARE_BASE(name) virtual void name();
  ZIB_WEX2_PHASES(ZIB_WEX2_DECLARE_OWN, ZIB_WEX2_DECLARE_BASE)
#undef ZIB_WEX2_DECLARE_OWN
#undef ZIB_WEX2_DECLARE_BASE

  // The confirmations, accepted on any thread: confirmInitModule() ...
#define ZIB_WEX2_DECLARE_CONFIRM(name, Name) void confirm##Name();
#define ZIB_WEX2_NO_CONFIRM(name)
  ZIB_WEX2_PHASES(ZIB_WEX2_DECLARE_CONFIRM, ZIB_WEX2_NO_CONFIRM)
#undef ZIB_WEX2_DECLARE_CONFIRM
#undef ZIB_WEX2_NO_CONFIRM

  // The handle of the module built under `name`; empty for a name nobody built.
  static IModule* GetModule(const std::string& name);

 private:
  ModuleHandle* handle_;  // owned by the framework
};

}  // namespace zib::iface::wex2
