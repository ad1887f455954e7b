// The engine user-interface link library: sessions with the engine, registrations for
// engine start-up events, and the callback interfaces through which it reports.
//
//   auto session = IQuon::Connect()->openSession(sessionClient, "NAME");
//   auto startup = session->registerEngineStartupEventClient(startupClient, "NAME");
//   ...                       // callbacks arrive on the library's threads
//   startup.reset();          // ends the start-up registration
//   session->close();         // ends the session
//
// A real host binds to the slot order of these virtual operations: keep it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform_export.h"

#if defined(ZIB_QUONI_BUILDING)
#define ZIB_QUONI_API ZIB_EXPORT
#else
#define ZIB_QUONI_API ZIB_IMPORT
#endif

namespace zib::iface {

class ZIB_QUONI_API IReference {
 public:
  virtual ~IReference() = 0;
};

}  // namespace zib::iface

namespace zib::iface::quoni {

enum ConnectionMode : std::int32_t {
  ConnectionMode_Offline = 0,
  ConnectionMode_Local = 1,
  ConnectionMode_Remote = 2,
  ConnectionMode_Service = 3,
};

enum ConnectionStatus : std::int32_t {
  ConnectionStatus_Disconnected = 0,
  ConnectionStatus_Connecting = 1,
  ConnectionStatus_Connected = 2,
  ConnectionStatus_Degraded = 3,
};

class ZIB_QUONI_API ISessionClient : public IReference {
 public:
  virtual void connectionStatusChanged(ConnectionStatus status) = 0;
  virtual void connectionModeChanged(ConnectionMode mode) = 0;
  virtual void connectionLost() = 0;
};

class ZIB_QUONI_API IEngineStartupEventClient : public IReference {
 public:
  virtual void startupEvent1(bool value) = 0;
  virtual void startupEvent2(bool value) = 0;
  virtual void startupEvent3(bool value) = 0;
  virtual void startupEvent4(bool value) = 0;
  virtual void startupEvent5(bool value) = 0;
  virtual void startupEvent6(int code, const std::string& text) = 0;
  virtual void startupEvent7() = 0;
  virtual void startupEvent8(bool value) = 0;
};

// A start-up registration; it lasts while somebody holds the handle.
class ZIB_QUONI_API IEngineStartup {
 public:
  virtual ~IEngineStartup();
};

class ZIB_QUONI_API ISession {
 public:
  virtual ~ISession();
  virtual void close() = 0;
  virtual std::shared_ptr<IEngineStartup> registerEngineStartupEventClient(
      std::shared_ptr<IEngineStartupEventClient> client, const std::string& clientName) = 0;
};

class ZIB_QUONI_API IQuon {
 public:
  virtual ~IQuon();
  virtual std::shared_ptr<ISession> openSession(std::shared_ptr<ISessionClient> client,
                                                const std::string& clientName) = 0;

  static std::shared_ptr<IQuon> Connect();
};

}  // namespace zib::iface::quoni
