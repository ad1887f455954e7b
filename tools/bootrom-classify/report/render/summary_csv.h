// One table of the fleet summary as CSV (RFC 4180), for a spreadsheet or pandas.read_csv:
// a header of the JSON summary's names, then one row per line, ended by CRLF. Counts and
// rates are bare numbers (a rate to four decimals, as in the JSON), a figure that has no
// value an empty cell. Every text is shown as the text form shows it (controls as
// escapes) and always quoted, '"' doubled; a text that a spreadsheet would take for a
// formula (beginning with =, +, -, @, a tab or a CR) begins with an apostrophe.
//
//   summaryCsv(fleet, SummaryTable::FilesByDay, nullptr)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "baseline.h"
#include "fleet_summary.h"

namespace bootrom_classify {

enum class SummaryTable {
  Files,
  ErrorCodes,
  Days,
  FilesByDay,
  Captures,
  BaselineFiles,
  BaselineCodes
};

// "files", "error-codes", "days", "files-by-day", "captures", "baseline-files",
// "baseline-codes", in that order: what --table takes.
inline constexpr const char* kSummaryTableNames[] = {
    "files", "error-codes", "days", "files-by-day", "captures", "baseline-files", "baseline-codes"};
std::optional<SummaryTable> summaryTableNamed(std::string_view name);
inline bool needsBaseline(SummaryTable table) {
  return table == SummaryTable::BaselineFiles || table == SummaryTable::BaselineCodes;
}

// The baseline is needed for its two tables (needsBaseline) and read by no other.
std::string summaryCsv(const FleetSummary& fleet, SummaryTable table, const Baseline* baseline);

// A text as one cell: quoted, shown safe, kept from being read as a formula.
std::string csvText(std::string_view text);

}  // namespace bootrom_classify
