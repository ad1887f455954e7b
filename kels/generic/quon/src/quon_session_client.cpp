/*
 * Passes each session event, with its value if it has one, to deliverToHandler together with the
 * slot it belongs to; an event whose slot is empty when its task runs is dropped.
 */
#include "quon_session_client.h"

#include <utility>

#include "sink_delivery.h"

namespace zib::telvik::kels {

using zib::iface::quoni::ConnectionMode;
using zib::iface::quoni::ConnectionStatus;

// Reads the member, not the emptied parameter, for inner; this relies on their declaration order.
QuonSessionClient::QuonSessionClient(std::shared_ptr<zib::iface::ao::IActiveObject> activeObject)
    : activeObject(std::move(activeObject)), inner(this->activeObject) {}

QuonSessionClient::~QuonSessionClient() = default;

void QuonSessionClient::connectionStatusChanged(ConnectionStatus status) {
  deliverToHandler(*this, &InnerData::connectionStatusHandler, status);
}

void QuonSessionClient::connectionModeChanged(ConnectionMode mode) {
  deliverToHandler(*this, &InnerData::connectionModeHandler, mode);
}

void QuonSessionClient::connectionLost() {
  deliverToHandler(*this, &InnerData::connectionLostHandler);
}

}  // namespace zib::telvik::kels
