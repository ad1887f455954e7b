#include "server.h"

namespace zib::telvik::kels::maintenance {

using zib::iface::kelimaintenance::IMaintenanceBroker;
using zib::iface::kelimaintenance::IMaintenanceObserver;
using zib::iface::kelimaintenance::IMaintenanceServer;

Server::Server(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject,
               std::shared_ptr<State> state)
    : activeObject(std::move(activeObject)), state(std::move(state)) {}

// The registration is not withdrawn here: only the terminate phase does that.
Server::~Server() = default;

void Server::registerServer() {
  IMaintenanceBroker::RegisterServer(
      std::static_pointer_cast<IMaintenanceBroker>(shared_from_this()));
}

void Server::unregisterServer() { IMaintenanceBroker::UnregisterServer(); }

std::shared_ptr<IMaintenanceServer> Server::getServer(const std::string&) {
  return std::static_pointer_cast<IMaintenanceServer>(shared_from_this());
}

void Server::subscribe(const std::string&, std::shared_ptr<IMaintenanceObserver> observer) {
  // The task may run after the Server has ended (the module terminated meanwhile): it
  // holds a weak reference and drops the subscription then.
  activeObject->post([server = weak_from_this(), observer] {
    if (auto self = server.lock()) self->state->addObserver(observer);
  });
}

bool Server::query() { return true; }

}  // namespace zib::telvik::kels::maintenance
