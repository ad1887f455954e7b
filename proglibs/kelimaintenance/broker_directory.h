// The host's way to reach the registered maintenance broker, and the library's record
// of what registered and withdrew, for hosts and tests.
//
//   if (auto broker = kelimaintenance::registeredBroker()) broker->subscribe("me", observer);
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "kelimaintenance.h"

namespace zib::iface::kelimaintenance {

// The broker registered now; empty when none is.
ZIB_KELIMAINTENANCE_API std::shared_ptr<IMaintenanceBroker> registeredBroker();

// One RegisterServer or UnregisterServer call, with its calling thread.
struct RegistrationEvent {
  enum class Kind { Register, Unregister };
  Kind kind;
  const IMaintenanceBroker*
      broker;  // for Register: the broker given; for Unregister: the one withdrawn
  std::thread::id thread;
};

ZIB_KELIMAINTENANCE_API std::vector<RegistrationEvent> registrationHistory();
ZIB_KELIMAINTENANCE_API void clearRegistrationHistory();

}  // namespace zib::iface::kelimaintenance
