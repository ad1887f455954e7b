// What the summary of a period says of it, in the text and on the page: the period, and
// the sessions it left out, so that no reader takes the share for the whole.
//
//   if (fleet.period()) out += "  " + periodNote(fleet) + "\n";
#pragma once

#include <string>

#include "fleet_summary.h"

namespace bootrom_classify {

// "sessions that began from 2026-12-22T00:00:00.000Z to before 2026-12-23T00:00:00.000Z
// (UTC); not counted: 3 sessions with no dated start, 12 that began outside the period".
std::string periodNote(const FleetSummary& fleet);

}  // namespace bootrom_classify
