// How the sessions of a capture reach its CaptureSummary as the report's model ends them,
// so that the model keeps none: a session that ends on a worker thread (in a piece) is
// made into its summary there and handed on as text; one that ends on the report's
// thread is summarised at once. Nothing is spilled.
//
//   auto outlet = std::make_shared<SummaryOutlet>();
//   outlet->into(&capture);                 // before the capture's first record
//   DownloadReport report(outlet);          // one report per capture
#pragma once

#include <string>

#include "capture_summary.h"
#include "session_outlet.h"

namespace bootrom_classify {

class SummaryOutlet : public SessionOutlet {
 public:
  // The capture that the sessions ended from now on belong to (not owned).
  void into(CaptureSummary* capture) { current = capture; }

  SessionRenderer anywhere() const override;
  void take(const Session* session, std::string&& made, EndedSession& ended,
            SessionSpill& spill) override;

 private:
  CaptureSummary* current = nullptr;
};

}  // namespace bootrom_classify
