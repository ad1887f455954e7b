#include "state.h"

#include <utility>

#include "kels_diagnostic.h"

namespace zib::telvik::kels::maintenance {

State::State(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject)
    : activeObject(std::move(activeObject)), inner(this->activeObject) {}

State::~State() = default;

void State::notifyObservers() {
  auto& d = inner.get();
  // The walk ends where the list ended when it began. Each observer is held for the
  // length of its update, so an update that empties the list ends the walk safely.
  const auto count = d.observers.size();
  for (std::size_t i = 0; i < count && i < d.observers.size(); ++i) {
    auto observer = d.observers[i];
    observer->update(d.value);
  }
}

void State::clearObservers() { inner.get().observers.clear(); }

void State::addObserver(std::shared_ptr<Observer> observer) {
  auto& d = inner.get();
  if (!observer) {
    // An empty observer could only crash the next notification.
    KELS_FATAL("zib::telvik::kels::maintenance::State::addObserver",
               "Empty observer: subscription ignored");
    return;
  }
  d.observers.push_back(std::move(observer));
}

void State::setValue(bool value) {
  auto& d = inner.get();
  if (value == d.value) return;
  d.value = value;
  notifyObservers();
}

}  // namespace zib::telvik::kels::maintenance
