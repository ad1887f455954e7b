// Follows the engine user-interface link and turns its connection events into the
// maintenance state: a connection mode or status report sets it to true, a lost
// connection to false. Owns the link client; lives on the module's active object, where
// every operation and every handler runs.
//
//   auto client = std::make_shared<EngineClient>(activeObject, state);  // shared: the
//   client->connect();      // handlers hold it weakly, and end with it
//   ...
//   client->disconnect();   // for good: a later connect or disconnect only reports
#pragma once

#include <memory>

#include "active_object.h"
#include "quon_client.h"
#include "state.h"

namespace zib::telvik::kels::maintenance {

class EngineClient : public std::enable_shared_from_this<EngineClient> {
 public:
  EngineClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject,
               std::shared_ptr<State> state);
  ~EngineClient();

  void connect();
  void disconnect();

  void onConnectionMode(zib::iface::quoni::ConnectionMode mode);
  void onConnectionStatus(zib::iface::quoni::ConnectionStatus status);
  void onConnectionLost();

  struct InnerData {
    std::shared_ptr<State> state;
    std::shared_ptr<QuonClient> client;
  };

 private:
  std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels::maintenance
