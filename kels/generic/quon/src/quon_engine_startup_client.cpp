/*
 * Each callback names its own handler slot and leaves the rest to deliverToHandler, so the calling
 * thread never looks at a handler. Because the slot is read when the task runs, a handler set
 * after the callback but before its task still gets the event. The sink must be owned by a
 * shared_ptr before a callback arrives, as posting calls shared_from_this.
 */
#include "quon_engine_startup_client.h"

#include <utility>

#include "sink_delivery.h"

namespace zib::telvik::kels {

// The parameter is already moved from when inner is built, so inner takes the member, which must
// stay declared before it.
QuonEngineStartupClient::QuonEngineStartupClient(
    std::shared_ptr<zib::iface::ao::IActiveObject> activeObject)
    : activeObject(std::move(activeObject)), inner(this->activeObject) {}

QuonEngineStartupClient::~QuonEngineStartupClient() = default;

void QuonEngineStartupClient::startupEvent1(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent1Handler, v);
}
void QuonEngineStartupClient::startupEvent2(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent2Handler, v);
}
void QuonEngineStartupClient::startupEvent3(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent3Handler, v);
}
void QuonEngineStartupClient::startupEvent4(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent4Handler, v);
}
void QuonEngineStartupClient::startupEvent5(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent5Handler, v);
}
void QuonEngineStartupClient::startupEvent6(int code, const std::string& text) {
  // The task keeps its own copy of the text: the caller's string may change or go.
  deliverToHandler(*this, &InnerData::startupEvent6Handler, code, std::string(text));
}
void QuonEngineStartupClient::startupEvent7() {
  deliverToHandler(*this, &InnerData::startupEvent7Handler);
}
void QuonEngineStartupClient::startupEvent8(bool v) {
  deliverToHandler(*this, &InnerData::startupEvent8Handler, v);
}

}  // namespace zib::telvik::kels
