#include "engine_choice.h"

namespace bootrom_classify {

FleetSummary capturesOfEngine(const FleetSummary& fleet, const std::string& engine) {
  FleetSummary chosen;
  for (const auto* captures : {&fleet.captures(), &fleet.damaged()}) {
    for (const auto& [name, capture] : *captures) {
      if (capture.engine != engine) continue;
      CaptureSummary copy = capture;
      chosen.add(std::move(copy));
    }
  }
  for (const UnreadableInput& input : fleet.unreadable()) chosen.addUnreadable(input);
  for (const std::string& why : fleet.cutShortBy()) chosen.cutShort(why);
  for (const std::string& name : fleet.notRead()) chosen.addNotRead(name);
  return chosen;
}

}  // namespace bootrom_classify
