// The engines table as the summary's text and page show it: its title, headings and the
// cells of a row (every text that came from a path made printable).
//
//   TextTable engines(engineHeadings());
//   for (const EngineRow& row : engineRows(fleet)) engines.row(engineCells(row));
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine_table.h"

namespace bootrom_classify {

// "Engines, worst first", with the captures of no known engine when there are any.
std::string engineTitle(const FleetSummary& fleet);
std::vector<std::string> engineHeadings();
std::vector<std::string> engineCells(const EngineRow& row);
inline constexpr std::size_t kEngineStateColumn = 1;
// "failed", "no session".
const char* latestText(const EngineRow& row);

}  // namespace bootrom_classify
