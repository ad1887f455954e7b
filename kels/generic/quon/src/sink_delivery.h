// Turns one callback of the engine link into one task on the sink's active object.
// The callback may come on any thread; it reads only the sink's active object and
// posts. The task holds a shared reference to the sink and copies of the arguments,
// looks the handler up when it runs, and calls it if there is one.
#pragma once

#include <memory>

namespace zib::telvik::kels {

template <typename Sink, typename Handler, typename... Args>
void deliverToHandler(Sink& sink, Handler Sink::InnerData::*slot, Args... args) {
  // The shared reference keeps the sink, and so its handlers, until the task has run,
  // also when the client and the library have both let go of it meanwhile.
  sink.activeObject->post([self = sink.shared_from_this(), slot, args...] {
    // The handler runs from a copy: it may subscribe anew to its own event while it
    // runs, which replaces (and so would destroy) the callable in the slot.
    const Handler handler = self->inner.get().*slot;
    if (handler) handler(args...);
  });
}

}  // namespace zib::telvik::kels
