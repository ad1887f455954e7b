/*
 * Adds each ended session to the current capture, directly when the session itself is at hand,
 * otherwise by parsing the JSON text that the renderer from anywhere() made.
 */
#include "summary_outlet.h"

#include "summary_json.h"

namespace bootrom_classify {

SessionRenderer SummaryOutlet::anywhere() const {
  // Captures nothing, so it depends on no outlet state.
  return [](const Session& session) {
    CaptureSummary one;
    one.addSession(session);
    return captureJson(one);
  };
}

void SummaryOutlet::take(const Session* session, std::string&& made, EndedSession& ended,
                         SessionSpill& /*spill*/) {
  ended.detailed = false;
  if (current == nullptr) return;
  if (session != nullptr) {
    current->addSession(*session);
  } else {
    current->append(captureFromJson(made));
  }
}

}  // namespace bootrom_classify
