// The handler slot of one event: setEventHandler fills it, callEventHandler calls what
// it holds, in the slot itself, so the handler that runs is the event's own (its state
// carries over from one event to the next).
//
//   setEventHandler(d.connectionLostHandler, [] { ... });   // a subscription
//   callEventHandler(d.connectionLostHandler);              // in the sink's task
//
// Every event has at most one handler: a second subscription replaces the first and
// reports "Already subscribed". A handler may subscribe anew to its own event while it
// runs; the replacement then takes effect as soon as it returns, so the callable that
// runs is never destroyed or overwritten under it.
#pragma once

#include <functional>
#include <utility>

#include "kels_diagnostic.h"

namespace zib::telvik::kels {

namespace detail {

// The slot whose handler runs on this thread, and the replacement it was given
// meanwhile. Only the active object's thread runs handlers, one at a time.
struct RunningHandler {
  const void* slot = nullptr;
  std::function<void()> applyReplacement;
};

inline thread_local RunningHandler* runningHandler = nullptr;

}  // namespace detail

template <typename Signature>
void setEventHandler(std::function<Signature>& slot, std::function<Signature> handler) {
  if (slot) KELS_FATAL("zib::telvik::kels::setEventHandler", "Already subscribed");
  detail::RunningHandler* running = detail::runningHandler;
  if (running && running->slot == &slot) {
    running->applyReplacement = [&slot, h = std::move(handler)]() mutable { slot = std::move(h); };
    return;
  }
  slot = std::move(handler);  // what the slot held goes here; an empty handler empties it
}

template <typename Signature, typename... Args>
void callEventHandler(std::function<Signature>& slot, Args&&... args) {
  if (!slot) return;
  // Restores the outer state and applies a replacement also when the handler throws.
  struct Scope {
    detail::RunningHandler self;
    detail::RunningHandler* outer;
    explicit Scope(const void* slot) : self{slot, {}}, outer(detail::runningHandler) {
      detail::runningHandler = &self;
    }
    ~Scope() {
      detail::runningHandler = outer;
      if (self.applyReplacement) self.applyReplacement();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  } scope(&slot);
  slot(std::forward<Args>(args)...);
}

}  // namespace zib::telvik::kels
