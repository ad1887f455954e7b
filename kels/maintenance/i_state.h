// The maintenance state as its users see it: one boolean, false at the start, and the
// observers told of it. The engine client sets it, the server's subscriptions add
// observers, the prepare phase notifies them once more and the stop phase clears them.
//
//   state->addObserver(observer);  // an empty observer is refused with a diagnostic
//   state->setValue(true);         // a change goes to every observer, in order; a repeat
//                                  // of the current value goes to none
//   state->notifyObservers();      // the current value, to every observer once more
//
// Every call belongs on the module's active object's thread, as do the updates it makes.
#pragma once

#include <memory>

#include "kelimaintenance.h"

namespace zib::telvik::kels::maintenance {

class IState {
 public:
  virtual void notifyObservers() = 0;
  virtual void clearObservers() = 0;
  virtual void addObserver(
      std::shared_ptr<zib::iface::kelimaintenance::IMaintenanceObserver> observer) = 0;
  virtual void setValue(bool value) = 0;
  virtual ~IState() = default;
};

}  // namespace zib::telvik::kels::maintenance
