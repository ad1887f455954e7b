// Receives the engine link's three session callbacks, on any thread, and turns each
// into a task on the active object that calls the subscribed handler.
//
// QuonClient makes one at each connect, hands it to the session it opens and fills its
// handler slots through setEventHandler; it and the library share the sink until the
// disconnect. A callback only posts (see sink_delivery.h); its task holds the sink, so a late
// callback still finds it. `inner`, the handlers, is read and written only on the active
// object's thread; `activeObject` never changes.
#pragma once

#include <functional>
#include <memory>

#include "active_object.h"
#include "quoni.h"

namespace zib::telvik::kels {

struct QuonSessionClient : zib::iface::quoni::ISessionClient,
                           std::enable_shared_from_this<QuonSessionClient> {
  struct InnerData {
    std::function<void(zib::iface::quoni::ConnectionMode)> connectionModeHandler;
    std::function<void(zib::iface::quoni::ConnectionStatus)> connectionStatusHandler;
    std::function<void()> connectionLostHandler;
  };

  explicit QuonSessionClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject);
  ~QuonSessionClient() override;

  void connectionStatusChanged(zib::iface::quoni::ConnectionStatus status) override;
  void connectionModeChanged(zib::iface::quoni::ConnectionMode mode) override;
  void connectionLost() override;

  const std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels
