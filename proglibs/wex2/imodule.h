// The host's side of the module framework: the phases and the handle through which a
// host drives a module.
//
//   IModule* m = Module::GetModule("KELS_MAINTENANCE");
//   PhaseRun r = runPhase(*m, Phase::initModule, std::chrono::seconds(5));
//   if (!r.confirmed) ...
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wex2_module.h"

namespace zib::iface::wex2 {

// The fourteen phases, in the order the framework runs them.
enum class Phase {
  initModule,
  infraRegisterModule,
  registerModule,
  connectModule,
  recoverInternalModule,
  recoverSynchronizeModule,
  recoverCleanupModule,
  startupExternalModule,
  prepareModule,
  startModule,
  stopModule,
  infraStopModule,
  disconnectModule,
  terminateModule,
};

inline constexpr std::size_t kPhaseCount = 14;

inline constexpr std::array<Phase, kPhaseCount> kPhaseOrder = {
    Phase::initModule,
    Phase::infraRegisterModule,
    Phase::registerModule,
    Phase::connectModule,
    Phase::recoverInternalModule,
    Phase::recoverSynchronizeModule,
    Phase::recoverCleanupModule,
    Phase::startupExternalModule,
    Phase::prepareModule,
    Phase::startModule,
    Phase::stopModule,
    Phase::infraStopModule,
    Phase::disconnectModule,
    Phase::terminateModule,
};

ZIB_WEX2_API const char* phaseName(Phase phase);
ZIB_WEX2_API std::optional<Phase> phaseFromName(const std::string& name);

// One confirmation as the framework received it.
struct Confirmation {
  Phase phase;
  std::thread::id thread;
};

class ZIB_WEX2_API IModule {
 public:
  virtual ~IModule();
  virtual const std::string& getName() const = 0;
  // Calls the module's phase operation on the calling thread.
  virtual void callPhase(Phase phase) = 0;
  virtual std::size_t confirmationCount(Phase phase) const = 0;
  // Waits until `phase` has been confirmed at least `count` times in all.
  virtual bool waitConfirmations(Phase phase, std::size_t count,
                                 std::chrono::milliseconds timeout) = 0;
  virtual std::vector<Confirmation> confirmations() const = 0;
};

struct PhaseRun {
  bool confirmed = false;
  std::chrono::microseconds elapsed{0};
};

// Calls a phase and waits for the one confirmation that answers it.
ZIB_WEX2_API PhaseRun runPhase(IModule& module, Phase phase, std::chrono::milliseconds timeout);

}  // namespace zib::iface::wex2
