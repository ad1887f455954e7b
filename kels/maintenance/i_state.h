// The maintenance state as its users see it: a boolean that observers are told about.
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
