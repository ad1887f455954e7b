// The page's heat map of firmware files by day: a row for each file (those that failed
// most first), a column for each day, each cell the file's uploads that day, coloured by
// the share that failed, and hatched where its uploads are too few to compare
// (few_sessions.h), so that one failure of two uploads does not glow like a bad day.
//
//   out += fileDayHeatMap(fileDayRows(fleet));
#pragma once

#include <string>
#include <vector>

#include "day_table.h"

namespace bootrom_classify {

// The most files and the latest days the map draws; the table below it has them all.
inline constexpr std::size_t kHeatMapFiles = 20;
inline constexpr std::size_t kHeatMapDays = 60;

std::string fileDayHeatMap(const std::vector<FileDayRow>& rows);

}  // namespace bootrom_classify
