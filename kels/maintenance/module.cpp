#include "module.h"

#include <string>

#include "kels_diagnostic.h"
#include "mav_log.h"

namespace zib::telvik::kels::maintenance {

using zib::iface::ao::IActiveObject;
using zib::iface::ao::IObjectFactory;
using Base = zib::iface::wex2::Module;

namespace {

std::shared_ptr<IActiveObject> makeActiveObject() {
  // The factory is dropped as soon as the active object exists.
  return IObjectFactory::GetObjectFactory()->createActiveObject(kModuleName);
}

}  // namespace

// How one phase's task runs: whether it fetches the record before or after it traces,
// and which confirmation ends it.
struct Module::PhaseStep {
  enum class Order { DataThenTrace, TraceThenData };
  const char* name;
  Order order;
  void (Module::*work)(InnerData&);
  void (Base::*confirm)();
};

namespace {

using Order = Module::PhaseStep::Order;

// A phase run without the object it works on (before initModule, after terminateModule)
// skips its work and says so; it is still confirmed, so the host is not left waiting.
bool present(const void* object, const char* phase) {
  if (object) return true;
  KELS_FATAL("zib::telvik::kels::maintenance::Module::runPhase",
             "%s without its working object: the work is skipped", phase);
  return false;
}

}  // namespace

struct Module::PhaseTable {
  static constexpr Module::PhaseStep kInit{"initModule", Order::DataThenTrace,
                                           &Module::createObjects, &Base::confirmInitModule};
  static constexpr Module::PhaseStep kRegister{"registerModule", Order::DataThenTrace,
                                               &Module::registerServer,
                                               &Base::confirmRegisterModule};
  static constexpr Module::PhaseStep kConnect{"connectModule", Order::TraceThenData,
                                              &Module::connectEngine, &Base::confirmConnectModule};
  static constexpr Module::PhaseStep kPrepare{
      "prepareModule", Order::TraceThenData, &Module::notifyObservers, &Base::confirmPrepareModule};
  static constexpr Module::PhaseStep kStop{"stopModule", Order::TraceThenData,
                                           &Module::clearObservers, &Base::confirmStopModule};
  static constexpr Module::PhaseStep kDisconnect{"disconnectModule", Order::TraceThenData,
                                                 &Module::disconnectEngine,
                                                 &Base::confirmDisconnectModule};
  static constexpr Module::PhaseStep kTerminate{"terminateModule", Order::TraceThenData,
                                                &Module::releaseObjects,
                                                &Base::confirmTerminateModule};
};

Module::Module() : Base(kModuleName), activeObject(makeActiveObject()), inner(activeObject) {}

Module::Module(std::shared_ptr<IActiveObject> activeObject)
    : Base(kModuleName), activeObject(std::move(activeObject)), inner(this->activeObject) {}

// The record's references go first (engineClient, server, state: the reverse of its
// field order), then the guard's owner, then activeObject. The Server's registration is
// not withdrawn here.
Module::~Module() = default;

void Module::initModule() { post<PhaseTable::kInit>(); }
void Module::registerModule() { post<PhaseTable::kRegister>(); }
void Module::connectModule() { post<PhaseTable::kConnect>(); }
void Module::prepareModule() { post<PhaseTable::kPrepare>(); }
void Module::stopModule() { post<PhaseTable::kStop>(); }
void Module::disconnectModule() { post<PhaseTable::kDisconnect>(); }
void Module::terminateModule() { post<PhaseTable::kTerminate>(); }

template <const Module::PhaseStep& Step>
void Module::post() {
  // The task holds only the module's plain address: the module lives until the library
  // unloads, and the phase is part of the task's type.
  activeObject->post([this] { runPhase(Step); });
}

void Module::runPhase(const PhaseStep& step) {
  auto trace = [&] {
    if (trace_enabled(1)) {
      mav_trc_log(__FILE__, __LINE__, "zib::telvik::kels::maintenance::Module::runPhase", "KELS",
                  mav_trc_msg("%s", step.name));
    }
  };
  if (step.order == Order::TraceThenData) trace();
  InnerData& d = inner.get();
  if (step.order == Order::DataThenTrace) trace();
  (this->*step.work)(d);
  (this->*step.confirm)();
}

void Module::createObjects(InnerData& d) {
  // Each store releases what an earlier initModule left.
  d.state = std::make_shared<State>(activeObject);
  d.server = std::make_shared<Server>(activeObject, d.state);
  d.engineClient = std::make_shared<EngineClient>(activeObject, d.state);
}

void Module::registerServer(InnerData& d) {
  if (present(d.server.get(), "registerModule")) d.server->registerServer();
}

void Module::connectEngine(InnerData& d) {
  if (present(d.engineClient.get(), "connectModule")) d.engineClient->connect();
}

void Module::notifyObservers(InnerData& d) {
  if (present(d.state.get(), "prepareModule")) d.state->notifyObservers();
}

void Module::clearObservers(InnerData& d) {
  if (present(d.state.get(), "stopModule")) d.state->clearObservers();
}

void Module::disconnectEngine(InnerData& d) {
  if (present(d.engineClient.get(), "disconnectModule")) d.engineClient->disconnect();
}

void Module::releaseObjects(InnerData& d) {
  d.engineClient = nullptr;
  if (present(d.server.get(), "terminateModule")) d.server->unregisterServer();
  d.server = nullptr;
  d.state = nullptr;
}

}  // namespace zib::telvik::kels::maintenance
