// The maintenance interface stand-in: keeps the one registered broker, thread-safe.
#include "broker_directory.h"

#include <mutex>
#include <utility>

namespace zib::iface::kelimaintenance {

namespace {

// The library's whole state, read and changed with `mutex` held. `broker` is a shared reference,
// while `history` stores raw broker addresses that keep nothing alive.
struct Directory {
  std::mutex mutex;
  std::shared_ptr<IMaintenanceBroker> broker;
  std::vector<RegistrationEvent> history;
};

Directory& directory() {
  static Directory* d = new Directory;  // never destroyed: brokers may go at unload
  return *d;
}

}  // namespace

// The header declares these destructors without bodies, and derived destructors call them, so the
// library has to define them.
IMaintenanceObserver::~IMaintenanceObserver() = default;
IMaintenanceServer::~IMaintenanceServer() = default;
IMaintenanceBroker::~IMaintenanceBroker() = default;

void IMaintenanceBroker::RegisterServer(std::shared_ptr<IMaintenanceBroker> broker) {
  std::shared_ptr<IMaintenanceBroker> previous;
  {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    // Logged before the move below: once `broker` is moved from, broker.get() would be null.
    d.history.push_back(
        {RegistrationEvent::Kind::Register, broker.get(), std::this_thread::get_id()});
    previous = std::exchange(d.broker, std::move(broker));
  }
  // `previous` is released outside the lock: its destructor may call anything.
}

// Withdrawing with nothing registered still logs an event, with a null broker. `previous` outlives
// the lock here as well.
void IMaintenanceBroker::UnregisterServer() {
  std::shared_ptr<IMaintenanceBroker> previous;
  {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    d.history.push_back(
        {RegistrationEvent::Kind::Unregister, d.broker.get(), std::this_thread::get_id()});
    previous = std::move(d.broker);
  }
}

// Returns a shared copy, so a caller's broker stays alive even if another thread withdraws it
// meanwhile.
std::shared_ptr<IMaintenanceBroker> registeredBroker() {
  auto& d = directory();
  std::lock_guard lock(d.mutex);
  return d.broker;
}

std::vector<RegistrationEvent> registrationHistory() {
  auto& d = directory();
  std::lock_guard lock(d.mutex);
  return d.history;
}

void clearRegistrationHistory() {
  auto& d = directory();
  std::lock_guard lock(d.mutex);
  d.history.clear();
}

}  // namespace zib::iface::kelimaintenance
