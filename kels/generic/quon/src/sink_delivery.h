// Turns one callback of the engine link into one task on the sink's active object.
// The callback may come on any thread; it reads only the sink's active object and
// posts. The task holds a shared reference to the sink and copies of the arguments,
// looks the handler up when it runs, and calls it in its slot if there is one.
#pragma once

#include <memory>

#include "set_event_handler.h"

namespace zib::telvik::kels {

template <typename Sink, typename Handler, typename... Args>
void deliverToHandler(Sink& sink, Handler Sink::InnerData::*slot, Args... args) {
  // The shared reference keeps the sink, and so its handlers, until the task has run,
  // also when the client and the library have both let go of it meanwhile.
  sink.activeObject->post([self = sink.shared_from_this(), slot, args...] {
    callEventHandler(self->inner.get().*slot, args...);
  });
}

}  // namespace zib::telvik::kels
