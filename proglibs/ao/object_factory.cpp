// The process's one object factory: it makes thread-backed active objects.
#include "ao_registry.h"
#include "thread_active_object.h"

namespace zib::iface::ao {

namespace {

// Every call starts a new active object with its own thread and logs the creation in the registry,
// so equal names still give separate objects.
class ThreadObjectFactory final : public IObjectFactory {
 public:
  std::shared_ptr<IActiveObject> createActiveObject(const std::string& name) override {
    auto object = std::make_shared<ThreadActiveObject>(name);
    registry().recordCreation({name, std::this_thread::get_id(), object->threadId()});
    return object;
  }
};

}  // namespace

IObjectFactory::~IObjectFactory() = default;

std::shared_ptr<IObjectFactory> IObjectFactory::GetObjectFactory() {
  // Built once, on the first call, even when several threads race to it.
  static const auto factory = std::make_shared<ThreadObjectFactory>();
  return factory;
}

}  // namespace zib::iface::ao
