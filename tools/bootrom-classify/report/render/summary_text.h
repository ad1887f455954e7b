// The fleet summary as text for a terminal: the headline and totals, then the tables of
// firmware files, error codes, days and captures, worst first (days in date order), and
// the inputs that could not be read. Colours (`colour`) mark the states only.
//
//   out << summaryText(fleet, colourWanted(options.colour, onTerminal));
#pragma once

#include <string>

#include "baseline.h"
#include "fleet_summary.h"

namespace bootrom_classify {

// With a baseline, its comparison follows the tables.
std::string summaryText(const FleetSummary& fleet, bool colour, const Baseline* baseline = nullptr);

}  // namespace bootrom_classify
