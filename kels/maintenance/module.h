// The maintenance module: the host framework's module object, with the module's one
// active object.
//
// Each of the seven phases the module takes part in only posts a task and returns; the
// task fetches the module's record, traces the phase, does the phase's work and
// confirms the phase, all on the active object's thread. The host framework answers the
// other seven phases itself. One global instance exists per process (see entry.cpp);
// tests may build their own.
#pragma once

#include <memory>

#include "active_object.h"
#include "engine_client.h"
#include "module_name.h"
#include "server.h"
#include "state.h"
#include "wex2_module.h"

namespace zib::telvik::kels::maintenance {

class Module final : public zib::iface::wex2::Module {
 public:
  // Takes the module's active object from the process's object factory.
  Module();
  // Runs the module on a given active object (for tests that drive its thread).
  explicit Module(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject);
  ~Module() override;

  void initModule() override;
  void registerModule() override;
  void connectModule() override;
  void prepareModule() override;
  void stopModule() override;
  void disconnectModule() override;
  void terminateModule() override;

  // The module's references to its working objects, held from the initialise phase to
  // the terminate phase; touched only by the phase tasks.
  struct InnerData {
    std::shared_ptr<State> state;
    std::shared_ptr<Server> server;
    std::shared_ptr<EngineClient> engineClient;
  };

  struct PhaseStep;

 private:
  struct PhaseTable;  // the seven phases' steps
  friend struct PhaseTable;

  template <const PhaseStep& Step>
  void post();
  void runPhase(const PhaseStep& step);

  void createObjects(InnerData& d);
  void registerServer(InnerData& d);
  void connectEngine(InnerData& d);
  void notifyObservers(InnerData& d);
  void clearObservers(InnerData& d);
  void disconnectEngine(InnerData& d);
  void releaseObjects(InnerData& d);

  std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels::maintenance
