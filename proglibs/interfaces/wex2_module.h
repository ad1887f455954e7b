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
// phases in the order below. Keep it.
#pragma once

#include <string>

#include "platform_export.h"

#if defined(ZIB_WEX2_BUILDING)
#define ZIB_WEX2_API ZIB_EXPORT
#else
#define ZIB_WEX2_API ZIB_IMPORT
#endif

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

  virtual void initModule();
  virtual void infraRegisterModule();
  virtual void registerModule();
  virtual void connectModule();
  virtual void recoverInternalModule();
  virtual void recoverSynchronizeModule();
  virtual void recoverCleanupModule();
  virtual void startupExternalModule();
  virtual void prepareModule();
  virtual void startModule();
  virtual void stopModule();
  virtual void infraStopModule();
  virtual void disconnectModule();
  virtual void terminateModule();

  // Accepted on any thread.
  void confirmInitModule();
  void confirmRegisterModule();
  void confirmConnectModule();
  void confirmPrepareModule();
  void confirmStopModule();
  void confirmDisconnectModule();
  void confirmTerminateModule();

  // The handle of the module built under `name`; empty for a name nobody built.
  static IModule* GetModule(const std::string& name);

 private:
  ModuleHandle* handle_;  // owned by the framework
};

}  // namespace zib::iface::wex2
