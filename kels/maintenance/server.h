// The maintenance service as the host's maintenance interface library sees it: the
// broker that hands out the server and takes subscriptions, and the server that answers
// its question with yes. It registers itself as the library's broker and withdraws in
// the module's register and terminate phases.
//
// getServer, subscribe and query may come on any thread; they read only members that
// never change. A subscription is posted to the active object, where it adds the
// observer to the State.
#pragma once

#include <memory>
#include <string>

#include "active_object.h"
#include "kelimaintenance.h"
#include "state.h"

namespace zib::telvik::kels::maintenance {

class Server final : public zib::iface::kelimaintenance::IMaintenanceBroker,
                     public zib::iface::kelimaintenance::IMaintenanceServer,
                     public std::enable_shared_from_this<Server> {
 public:
  Server(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject, std::shared_ptr<State> state);
  ~Server() override;

  // Active object's thread; the Server must be owned by a shared pointer.
  void registerServer();
  void unregisterServer();

  std::shared_ptr<zib::iface::kelimaintenance::IMaintenanceServer> getServer(
      const std::string& caller) override;
  void subscribe(
      const std::string& caller,
      std::shared_ptr<zib::iface::kelimaintenance::IMaintenanceObserver> observer) override;
  bool query() override;

 private:
  const std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  const std::shared_ptr<State> state;
};

}  // namespace zib::telvik::kels::maintenance
