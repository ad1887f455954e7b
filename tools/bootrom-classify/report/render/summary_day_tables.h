// The cells of the fleet summary's table of files by day and of its comparison with a
// baseline period, in the words and order that its text, page and CSV share.
//
//   TextTable table(fileDayHeadings());
//   for (const FileDayRow& row : fileDayRows(fleet)) table.row(fileDayCells(row));
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "baseline.h"
#include "day_table.h"

namespace bootrom_classify {

std::vector<std::string> fileDayHeadings();
std::vector<std::string> fileDayCells(const FileDayRow& row);  // its last cell the note, or empty
inline constexpr std::size_t kFileDayNoteColumn = 5;
// "too few to compare (under 20 uploads)".
std::string fewUploadsNote();

// What the baseline compares, in a title: "the other days against the baseline
// 2026-12-01..2026-12-07".
std::string baselineTitle(const Baseline& baseline);
// A period of whole days: "2026-12-01..2026-12-07", an open bound left out.
std::string periodText(const Period& period);
std::vector<std::string> baselineHeadings(const char* what);  // "FILE" or "CODE"
// The cells of a row: a share as "2 of 40 (5.0 %)", the change as "+10.0 points".
std::vector<std::string> baselineCells(const BaselineRow& row, bool code);
inline constexpr std::size_t kBaselineNoteColumn = 4;
// Whether either period has too few uploads or sessions for its rate to be compared.
bool tooFewToCompare(const BaselineRow& row);
// "+10.0 points", "-2.5 points", "0.0 points"; "-" without a change.
std::string changeText(const BaselineRow& row);

}  // namespace bootrom_classify
