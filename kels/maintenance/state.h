// The maintenance state: one boolean, false at the start, and the observers subscribed
// to it. A change is passed on at once to every observer, in subscription order; the
// prepare phase passes the current value on once more. Lives on the module's active
// object: every operation must run on its thread, and so do the observers' updates.
#pragma once

#include <memory>
#include <vector>

#include "active_object.h"
#include "i_state.h"

namespace zib::telvik::kels::maintenance {

class State final : public IState {
 public:
  using Observer = zib::iface::kelimaintenance::IMaintenanceObserver;

  explicit State(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject);
  ~State() override;

  void notifyObservers() override;
  void clearObservers() override;
  void addObserver(std::shared_ptr<Observer> observer) override;
  void setValue(bool value) override;

  struct InnerData {
    bool value;
    std::vector<std::shared_ptr<Observer>> observers;
  };

 private:
  std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels::maintenance
