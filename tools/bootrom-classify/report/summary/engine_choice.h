// --engine-is: the summary of one engine's captures. The captures of other engines, and of
// no known engine, are left out (the damaged ones too); what the run could not read, and
// why it was cut short, stay, since they may have been that engine's.
//
//   const FleetSummary one = capturesOfEngine(fleet, "ENG-0042");
#pragma once

#include <string>

#include "fleet_summary.h"

namespace bootrom_classify {

FleetSummary capturesOfEngine(const FleetSummary& fleet, const std::string& engine);

}  // namespace bootrom_classify
