#include "module.h"

#include <string>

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
  void (Base::*confirm)();
};

namespace {

using Order = Module::PhaseStep::Order;

constexpr Module::PhaseStep kInit{"initModule", Order::DataThenTrace, &Base::confirmInitModule};
constexpr Module::PhaseStep kRegister{"registerModule", Order::DataThenTrace,
                                      &Base::confirmRegisterModule};
constexpr Module::PhaseStep kConnect{"connectModule", Order::TraceThenData,
                                     &Base::confirmConnectModule};
constexpr Module::PhaseStep kPrepare{"prepareModule", Order::TraceThenData,
                                     &Base::confirmPrepareModule};
constexpr Module::PhaseStep kStop{"stopModule", Order::TraceThenData, &Base::confirmStopModule};
constexpr Module::PhaseStep kDisconnect{"disconnectModule", Order::TraceThenData,
                                        &Base::confirmDisconnectModule};
constexpr Module::PhaseStep kTerminate{"terminateModule", Order::TraceThenData,
                                       &Base::confirmTerminateModule};

}  // namespace

Module::Module() : Base(kModuleName), activeObject(makeActiveObject()), inner(activeObject) {}

Module::Module(std::shared_ptr<IActiveObject> activeObject)
    : Base(kModuleName), activeObject(std::move(activeObject)), inner(this->activeObject) {}

// Members go in reverse order: the record, the guard's owner, then activeObject.
Module::~Module() = default;

void Module::initModule() { post<kInit>(); }
void Module::registerModule() { post<kRegister>(); }
void Module::connectModule() { post<kConnect>(); }
void Module::prepareModule() { post<kPrepare>(); }
void Module::stopModule() { post<kStop>(); }
void Module::disconnectModule() { post<kDisconnect>(); }
void Module::terminateModule() { post<kTerminate>(); }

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
                  mav_trc_msg(step.name));
    }
  };
  if (step.order == Order::TraceThenData) trace();
  [[maybe_unused]] InnerData& d = inner.get();
  if (step.order == Order::DataThenTrace) trace();
  (this->*step.confirm)();
}

}  // namespace zib::telvik::kels::maintenance
