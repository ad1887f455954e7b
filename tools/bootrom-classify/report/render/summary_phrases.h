// Small texts that the fleet summary's text and page share, so that both say the same
// thing in the same words: the headline, a share as a percentage, a duration from
// milliseconds, the state of a capture, the note of a day too few to compare, and the
// column headings of each table.
//
//   out += summaryHeadline(fleet);      // "2 of 12 captures did not end with ..."
//   percentText(3, 40)                  // "7.5 %"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fleet_summary.h"

namespace bootrom_classify {

// What the summary comes to, in one line: first that it was cut short, if it was, and
// last the damaged captures it did not count.
std::string summaryHeadline(const FleetSummary& fleet);
// What an input that a summary cut short did not read is named with.
inline constexpr const char* kNotReadReason = "not read, the summary was cut short";
// "the run was stopped", several joined with " and ".
std::string cutShortReasons(const FleetSummary& fleet);
// "sessions: 30 succeeded, 6 failed, 4 incomplete"; "read 1200 lines, 300 records".
std::string sessionsLine(const SummaryTotals& totals);
std::string readLine(const SummaryTotals& totals);
// "7.5 %", "-" when `whole` is 0.
std::string percentText(std::uint64_t part, std::uint64_t whole);
// A duration as the report writes one ("4.2 s"), "-" when empty.
std::string millisText(const std::optional<std::int64_t>& ms);
// The state of a capture: its last session's verdict, or "no session".
const char* stateText(const CaptureSummary& capture);
// "1.25": the mean attempts of a success, "-" with none.
std::string meanAttempts(const UploadStats& stats);
// "too few to compare (under 20 sessions)": a day's note when few_sessions.h says so.
std::string fewSessionsNote();

// The cells of each table, headings first, in the order both forms show them.
std::vector<std::string> fileHeadings();
std::vector<std::string> fileCells(const FileRow& row);
std::vector<std::string> codeHeadings();
std::vector<std::string> codeCells(const CodeRow& row);
std::vector<std::string> dayHeadings();
std::vector<std::string> dayCells(const DayRow& row);  // its last cell the note, or empty
inline constexpr std::size_t kDayNoteColumn = 4;
std::vector<std::string> captureHeadings();
std::vector<std::string> captureCells(const CaptureSummary& capture);

}  // namespace bootrom_classify
