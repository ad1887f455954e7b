#include "engine_client.h"

#include <string>
#include <utility>

#include "kels_diagnostic.h"
#include "module_name.h"

namespace zib::telvik::kels::maintenance {

namespace {

// A handler that calls `op` on the EngineClient while it exists. The link client's sinks
// can outlive the EngineClient; an event that arrives after it has ended is dropped.
template <typename... Args>
std::function<void(Args...)> whileAlive(std::weak_ptr<EngineClient> client,
                                        void (EngineClient::*op)(Args...)) {
  return [client = std::move(client), op](Args... args) {
    if (auto self = client.lock()) ((*self).*op)(args...);
  };
}

}  // namespace

EngineClient::EngineClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject,
                           std::shared_ptr<State> state)
    : activeObject(std::move(activeObject)), inner(this->activeObject) {
  auto& d = inner.get();
  d.state = std::move(state);
  d.client = std::make_shared<QuonClient>(this->activeObject);
}

// Releases client, state, the guard's owner, activeObject; no disconnect here.
EngineClient::~EngineClient() = default;

void EngineClient::connect() {
  auto& d = inner.get();
  if (!d.client) {
    KELS_FATAL("zib::telvik::kels::maintenance::EngineClient::connect",
               "No engine link client: it was disconnected before");
    return;
  }
  d.client->wex2_connect(std::string(kModuleName));
  d.client->setConnectionStatusHandler(
      whileAlive(weak_from_this(), &EngineClient::onConnectionStatus));
  d.client->setConnectionModeHandler(whileAlive(weak_from_this(), &EngineClient::onConnectionMode));
  d.client->setConnectionLostHandler(whileAlive(weak_from_this(), &EngineClient::onConnectionLost));
}

void EngineClient::disconnect() {
  auto& d = inner.get();
  if (!d.client) {
    KELS_FATAL("zib::telvik::kels::maintenance::EngineClient::disconnect",
               "No engine link client: it was disconnected before");
    return;
  }
  d.client->wex2_disconnect();
  d.client = nullptr;
}

void EngineClient::onConnectionMode(zib::iface::quoni::ConnectionMode) {
  inner.get().state->setValue(true);
}

void EngineClient::onConnectionStatus(zib::iface::quoni::ConnectionStatus) {
  inner.get().state->setValue(true);
}

void EngineClient::onConnectionLost() { inner.get().state->setValue(false); }

}  // namespace zib::telvik::kels::maintenance
