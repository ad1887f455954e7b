#include "summary_outlet.h"

namespace bootrom_classify {

// Pieces keep their sessions, and the report's thread summarises each: cheaper than
// handing a summary on as text, and the pieces are a batch's sessions only.
SessionRenderer SummaryOutlet::anywhere() const { return {}; }

void SummaryOutlet::take(const Session* session, std::string&& /*made*/, EndedSession& ended,
                         SessionSpill& /*spill*/) {
  ended.detailed = false;
  // Without a renderer, every session reaches here itself; `made` stays empty.
  if (current != nullptr && session != nullptr) current->addSession(*session);
}

}  // namespace bootrom_classify
