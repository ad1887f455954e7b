// The host's maintenance interface library: the maintenance service's interfaces, and
// the one registered broker through which the host's parties reach the service.
//
// A service implements IMaintenanceBroker and IMaintenanceServer and registers itself
// (RegisterServer is for derived classes only). A party of the host then asks the
// broker for the server, calls query(), and subscribes observers, which are told the
// maintenance state through update(bool).
//
// The leading argument of getServer and subscribe names the calling party; the broker
// may ignore it. A real host binds to the slot order of these virtual operations.
#pragma once

#include <memory>
#include <string>

#include "platform_export.h"

#if defined(ZIB_KELIMAINTENANCE_BUILDING)
#define ZIB_KELIMAINTENANCE_API ZIB_EXPORT
#else
#define ZIB_KELIMAINTENANCE_API ZIB_IMPORT
#endif

namespace zib::iface::kelimaintenance {

class ZIB_KELIMAINTENANCE_API IMaintenanceObserver {
 public:
  virtual void update(bool value) = 0;  // 1
  virtual ~IMaintenanceObserver();      // 2
};

class ZIB_KELIMAINTENANCE_API IMaintenanceServer {
 public:
  virtual bool query() = 0;       // 1
  virtual ~IMaintenanceServer();  // 2
};

class ZIB_KELIMAINTENANCE_API IMaintenanceBroker {
 public:
  virtual std::shared_ptr<IMaintenanceServer> getServer(const std::string& caller) = 0;  // 1
  virtual void subscribe(const std::string& caller,
                         std::shared_ptr<IMaintenanceObserver> observer) = 0;  // 2
  virtual ~IMaintenanceBroker();                                               // 3

 protected:
  // Makes `broker` the library's broker, replacing any earlier one.
  static void RegisterServer(std::shared_ptr<IMaintenanceBroker> broker);
  // Withdraws the registered broker; the library drops its reference.
  static void UnregisterServer();
};

}  // namespace zib::iface::kelimaintenance
