#include "quon_client.h"

#include <utility>

#include "kels_diagnostic.h"
#include "set_event_handler.h"

namespace zib::telvik::kels {

using zib::iface::quoni::IQuon;

QuonClient::QuonClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject)
    : activeObject(std::move(activeObject)), inner(this->activeObject) {}

// The record goes in reverse field order: the sinks, the handle, the session. No close
// here: the owner disconnects before it lets go.
QuonClient::~QuonClient() = default;

void QuonClient::requireAoThread(const char* function) const {
  if (!activeObject->isAoThread()) KELS_FATAL(function, "This call must be scheduled in ao thread");
}

void QuonClient::wex2_connect(const std::string& clientName) {
  requireAoThread("zib::telvik::kels::QuonClient::wex2_connect");
  auto& d = inner.get();
  // The sinks are made even when the link fails, so the subscriptions that follow have
  // a place and no callback the library still makes is lost.
  d.sessionClient = std::make_shared<QuonSessionClient>(activeObject);
  if (auto quon = IQuon::Connect()) {
    d.session = quon->openSession(d.sessionClient, clientName);
  } else {
    d.session = nullptr;
    KELS_FATAL("zib::telvik::kels::QuonClient::wex2_connect", "IQuon::Connect gave no link");
  }
  d.engineStartupClient = std::make_shared<QuonEngineStartupClient>(activeObject);
  if (d.session) {
    d.engineStartup =
        d.session->registerEngineStartupEventClient(d.engineStartupClient, clientName);
  } else {
    d.engineStartup = nullptr;
    KELS_FATAL("zib::telvik::kels::QuonClient::wex2_connect",
               "No session: engine start-up events are not registered");
  }
}

void QuonClient::wex2_disconnect() {
  requireAoThread("zib::telvik::kels::QuonClient::wex2_disconnect");
  auto& d = inner.get();
  d.engineStartup = nullptr;  // ends the start-up registration
  d.engineStartupClient = nullptr;
  if (d.session) d.session->close();  // without a session there is nothing to close
  d.session = nullptr;
  d.sessionClient = nullptr;
}

template <typename Sink, typename Handler>
void QuonClient::subscribe(std::shared_ptr<Sink> InnerData::*sink, Handler Sink::InnerData::*slot,
                           Handler handler) {
  auto& d = inner.get();
  Sink* target = (d.*sink).get();
  if (!target) {
    // No sink while disconnected: no event can reach the handler, so it is not kept.
    KELS_FATAL("zib::telvik::kels::QuonClient::subscribe", "Not connected: subscription ignored");
    return;
  }
  setEventHandler(target->inner.get().*slot, std::move(handler));
}

using Session = QuonSessionClient::InnerData;
using Startup = QuonEngineStartupClient::InnerData;

void QuonClient::setConnectionModeHandler(ConnectionModeHandler h) {
  subscribe(&InnerData::sessionClient, &Session::connectionModeHandler, std::move(h));
}
void QuonClient::setConnectionStatusHandler(ConnectionStatusHandler h) {
  subscribe(&InnerData::sessionClient, &Session::connectionStatusHandler, std::move(h));
}
void QuonClient::setConnectionLostHandler(ConnectionLostHandler h) {
  subscribe(&InnerData::sessionClient, &Session::connectionLostHandler, std::move(h));
}
void QuonClient::setStartupEvent1Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent1Handler, std::move(h));
}
void QuonClient::setStartupEvent2Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent2Handler, std::move(h));
}
void QuonClient::setStartupEvent3Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent3Handler, std::move(h));
}
void QuonClient::setStartupEvent4Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent4Handler, std::move(h));
}
void QuonClient::setStartupEvent5Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent5Handler, std::move(h));
}
void QuonClient::setStartupEvent6Handler(CodeTextHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent6Handler, std::move(h));
}
void QuonClient::setStartupEvent7Handler(SignalHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent7Handler, std::move(h));
}
void QuonClient::setStartupEvent8Handler(FlagHandler h) {
  subscribe(&InnerData::engineStartupClient, &Startup::startupEvent8Handler, std::move(h));
}

void QuonClient::trigger(const StartupAction& action) {
  requireAoThread("zib::telvik::kels::QuonClient::trigger");
  auto handle = inner.get().engineStartup;
  action(handle);  // an empty action throws std::bad_function_call to the caller
}

}  // namespace zib::telvik::kels
