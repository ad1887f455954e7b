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

// The phases of ZIB_WEX2_PHASES, in the order the framework runs them.
#define ZIB_WEX2_ENUMERATOR_OWN(name, Name) name,
#define ZIB_WEX2_ENUMERATOR_BASE(name) name,
enum class Phase { ZIB_WEX2_PHASES(ZIB_WEX2_ENUMERATOR_OWN, ZIB_WEX2_ENUMERATOR_BASE) };
#undef ZIB_WEX2_ENUMERATOR_OWN
#undef ZIB_WEX2_ENUMERATOR_BASE

// Each phase adds a bare "+1" to the sum; parentheses would make "0 (+1)(+1)".
// NOLINTNEXTLINE(bugprone-macro-parentheses): a term of the sum, not an expression
#define ZIB_WEX2_COUNT_OWN(name, Name) +1
// NOLINTNEXTLINE(bugprone-macro-parentheses): a term of the sum, not an expression
#define ZIB_WEX2_COUNT_BASE(name) +1
inline constexpr std::size_t kPhaseCount =
    0 ZIB_WEX2_PHASES(ZIB_WEX2_COUNT_OWN, ZIB_WEX2_COUNT_BASE);
#undef ZIB_WEX2_COUNT_OWN
#undef ZIB_WEX2_COUNT_BASE

#define ZIB_WEX2_ORDER_OWN(name, Name) Phase::name,
#define ZIB_WEX2_ORDER_BASE(name) Phase::name,
inline constexpr std::array<Phase, kPhaseCount> kPhaseOrder = {
    ZIB_WEX2_PHASES(ZIB_WEX2_ORDER_OWN, ZIB_WEX2_ORDER_BASE)};
#undef ZIB_WEX2_ORDER_OWN
#undef ZIB_WEX2_ORDER_BASE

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
