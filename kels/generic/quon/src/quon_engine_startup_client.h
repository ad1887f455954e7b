// Receives the engine link's eight start-up callbacks, on any thread, and turns each
// into a task on the active object that calls the subscribed handler.
//
// QuonClient makes one at each connect, registers it with the session and fills its
// handler slots through setEventHandler; it and the library share the sink until the
// disconnect. A callback only posts (see sink_delivery.h), with copies of its arguments (the
// text of event 6 too); its task holds the sink, so a late callback still finds it.
// `inner`, the handlers, is read and written only on the active object's thread;
// `activeObject` never changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "active_object.h"
#include "quoni.h"

namespace zib::telvik::kels {

struct QuonEngineStartupClient : zib::iface::quoni::IEngineStartupEventClient,
                                 std::enable_shared_from_this<QuonEngineStartupClient> {
  struct InnerData {
    std::function<void(bool)> startupEvent1Handler;
    std::function<void(int, const std::string&)> startupEvent6Handler;
    std::function<void()> startupEvent7Handler;
    std::function<void(bool)> startupEvent8Handler;
    std::function<void(bool)> startupEvent5Handler;
    std::function<void(bool)> startupEvent4Handler;
    std::function<void(bool)> startupEvent3Handler;
    std::function<void(bool)> startupEvent2Handler;
  };

  explicit QuonEngineStartupClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject);
  ~QuonEngineStartupClient() override;

  void startupEvent1(bool value) override;
  void startupEvent2(bool value) override;
  void startupEvent3(bool value) override;
  void startupEvent4(bool value) override;
  void startupEvent5(bool value) override;
  void startupEvent6(int code, const std::string& text) override;
  void startupEvent7() override;
  void startupEvent8(bool value) override;

  const std::shared_ptr<zib::iface::ao::IActiveObject> activeObject;
  zib::iface::ao::Inner<InnerData> inner;
};

}  // namespace zib::telvik::kels
