// Fills a handler slot, reporting "Already subscribed" when it held one: every event
// has at most one handler, and a second subscription replaces the first.
#pragma once

#include <functional>
#include <utility>

#include "kels_diagnostic.h"

namespace zib::telvik::kels {

template <typename Signature>
void setEventHandler(std::function<Signature>& slot, std::function<Signature> handler) {
  if (slot) KELS_FATAL("zib::telvik::kels::setEventHandler", "Already subscribed");
  slot = std::move(handler);  // what the slot held goes here; an empty handler empties it
}

}  // namespace zib::telvik::kels
