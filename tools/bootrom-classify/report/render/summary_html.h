// The fleet summary as one self-contained HTML page: the headline and totals at the top,
// three bar charts drawn as inline SVG (failures per firmware file, error codes, the
// share of sessions that succeeded per day), then the tables. Nothing is loaded from
// outside. With thousands of rows, each table shows its first kShownRows (the worst) and
// keeps the rest in a closed <details> below it, which printing opens; each chart draws
// its first kChartBars.
//
//   destination.put(summaryHtml(fleet));
#pragma once

#include <cstddef>
#include <string>

#include "baseline.h"
#include "fleet_summary.h"

namespace bootrom_classify {

inline constexpr std::size_t kShownRows = 50;
inline constexpr std::size_t kChartBars = 20;

// With a baseline, its comparison follows the tables by day.
std::string summaryHtml(const FleetSummary& fleet, const Baseline* baseline = nullptr);

}  // namespace bootrom_classify
