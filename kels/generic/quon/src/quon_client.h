// The module's client of the engine user-interface link: it opens a session and an
// engine start-up registration under a client name, owns the two callback sinks, keeps
// at most one handler per event (in the sinks), and runs `trigger` with the start-up
// handle. Every operation but construction and destruction belongs on the active
// object's thread; handlers are called there too, in tasks of their own.
//
//   auto client = std::make_shared<QuonClient>(activeObject);
//   client->wex2_connect("KELS_MAINTENANCE");
//   client->setConnectionLostHandler([] { ... });
//   ...
//   client->wex2_disconnect();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "active_object.h"
#include "quon_engine_startup_client.h"
#include "quon_session_client.h"
#include "quoni.h"

namespace zib::telvik::kels {

class QuonClient : public std::enable_shared_from_this<QuonClient> {
 public:
  using ConnectionModeHandler = std::function<void(zib::iface::quoni::ConnectionMode)>;
  using ConnectionStatusHandler = std::function<void(zib::iface::quoni::ConnectionStatus)>;
  using ConnectionLostHandler = std::function<void()>;
  using FlagHandler = std::function<void(bool)>;
  using CodeTextHandler = std::function<void(int, const std::string&)>;
  using SignalHandler = std::function<void()>;
  using StartupAction = std::function<void(std::shared_ptr<zib::iface::quoni::IEngineStartup>)>;

  explicit QuonClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject);
  virtual ~QuonClient();

  void wex2_connect(const std::string& clientName);
  void wex2_disconnect();

  void setConnectionModeHandler(ConnectionModeHandler handler);
  void setConnectionStatusHandler(ConnectionStatusHandler handler);
  void setConnectionLostHandler(ConnectionLostHandler handler);
  void setStartupEvent1Handler(FlagHandler handler);
  void setStartupEvent2Handler(FlagHandler handler);
  void setStartupEvent3Handler(FlagHandler handler);
  void setStartupEvent4Handler(FlagHandler handler);
  void setStartupEvent5Handler(FlagHandler handler);
  void setStartupEvent6Handler(CodeTextHandler handler);
  void setStartupEvent7Handler(SignalHandler handler);
  void setStartupEvent8Handler(FlagHandler handler);

  // Calls `action` at once, on this thread, with the start-up handle (empty while
  // disconnected).
  void trigger(const StartupAction& action);

  struct InnerData {
    std::shared_ptr<zib::iface::quoni::ISession> session;
    std::shared_ptr<zib::iface::quoni::IEngineStartup> engineStartup;
    std::shared_ptr<QuonSessionClient> sessionClient;
    std::shared_ptr<QuonEngineStartupClient> engineStartupClient;
  };

 private:
  void requireAoThread(const char* function) const;
  template <typename Sink, typename Handler>
  void subscribe(std::shared_ptr<Sink> InnerData::*sink, Handler Sink::InnerData::*slot,
                 Handler handler);

  std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels
