#include "summary_text.h"

#include "engine_cells.h"
#include "few_sessions.h"
#include "period_note.h"
#include "report_phrases.h"
#include "sgr_colours.h"
#include "summary_day_tables.h"
#include "summary_phrases.h"
#include "text_report.h"
#include "text_table.h"

namespace bootrom_classify {

namespace {

// A capture without a session has no verdict to take a colour from, so it gets the warning colour.
const char* stateColour(const CaptureSummary& capture) {
  return capture.last() ? verdictColour(*capture.last()) : kColourWarning;
}

void appendSection(std::string& out, const char* title, const TextTable& table) {
  // An empty table leaves out its title and blank line as well, so no heading stands over nothing.
  if (table.empty()) return;
  out += "\n";
  out += title;
  out += "\n";
  out += table.text("  ");
}

// The files by day, and the comparison with a baseline when there is one.
void dayTablesText(std::string& out, const FleetSummary& fleet, const Baseline* baseline,
                   bool colour) {
  TextTable fileDays(fileDayHeadings());
  fileDays.alignLeft(1);
  fileDays.alignLeft(kFileDayNoteColumn);
  for (const FileDayRow& row : fileDayRows(fleet)) {
    fileDays.row(fileDayCells(row));
    if (colour && tooFewToCompare(row.stats.uploads))
      fileDays.colour(kFileDayNoteColumn, kColourWarning);
  }
  appendSection(out, "Firmware files by day", fileDays);
  if (baseline == nullptr) return;
  const std::string title = baselineTitle(*baseline) + ", biggest rise first";
  for (const bool codes : {false, true}) {
    TextTable table(baselineHeadings(codes ? "CODE" : "FILE"));
    table.alignLeft(kBaselineNoteColumn);
    for (const BaselineRow& row : codes ? baseline->codes : baseline->files) {
      table.row(baselineCells(row, codes));
      if (colour && tooFewToCompare(row)) table.colour(kBaselineNoteColumn, kColourWarning);
    }
    out += "\n" +
           std::string(codes ? "Error codes, sessions with the code: "
                             : "Firmware files, failed uploads: ") +
           printable(title) + "\n";
    out += table.empty() ? "  none in either period\n" : table.text("  ");
  }
}

std::string tablesText(const FleetSummary& fleet, bool colour, const Baseline* baseline) {
  std::string out;
  TextTable files(fileHeadings());
  for (const FileRow& row : fleet.fileRows()) {
    files.row(fileCells(row));
    if (colour && row.stats.failed > 0) files.colour(5, kColourFailed);
  }
  appendSection(out, "Firmware files, most failures first", files);
  TextTable codes(codeHeadings());
  for (const CodeRow& row : fleet.codeRows()) codes.row(codeCells(row));
  appendSection(out, "Error codes, most failed sessions first", codes);
  TextTable days(dayHeadings());
  days.alignLeft(kDayNoteColumn);
  for (const DayRow& row : fleet.dayRows()) {
    days.row(dayCells(row));
    if (colour && tooFewToCompare(row.stats)) days.colour(kDayNoteColumn, kColourWarning);
  }
  appendSection(out, "Sessions by day", days);
  TextTable engines(engineHeadings());
  for (const std::size_t column : {1, 2, 5}) engines.alignLeft(column);
  for (const EngineRow& row : engineRows(fleet)) {
    engines.row(engineCells(row));
    if (colour)
      engines.colour(kEngineStateColumn, row.latest ? verdictColour(*row.latest) : kColourWarning);
  }
  appendSection(out, engineTitle(fleet).c_str(), engines);
  dayTablesText(out, fleet, baseline, colour);
  TextTable captures(captureHeadings());
  for (const std::size_t column : {3, 4, 5, 6}) captures.alignLeft(column);
  for (const CaptureSummary* capture : fleet.captureRows()) {
    captures.row(captureCells(*capture));
    if (colour) captures.colour(3, stateColour(*capture));
  }
  appendSection(out, "Captures, worst first", captures);
  return out;
}

}  // namespace

std::string summaryText(const FleetSummary& fleet, bool colour, const Baseline* baseline) {
  const SummaryTotals totals = fleet.totals();
  const std::string headline = summaryHeadline(fleet);
  std::string out = "Fleet summary of " + std::to_string(totals.captures) +
                    (totals.captures == 1 ? " capture: " : " captures: ");
  const bool trouble = totals.damaged > 0 || !fleet.complete();
  if (colour) {
    out += (totals.lastNotSucceeded > 0 || trouble ? kColourVerdictFailed : kColourSucceeded) +
           headline + kColourReset;
  } else {
    out += headline;
  }
  out += "\n  " + sessionsLine(totals) + "\n  " + readLine(totals) + "\n";
  if (fleet.period()) out += "  " + periodNote(fleet) + "\n";
  if (totals.unnamedFiles + totals.unnamedErrorCodes > 0) {
    out += "  not named (past the detail kept of one session): " +
           std::to_string(totals.unnamedFiles) + " files that ended ok, " +
           std::to_string(totals.unnamedErrorCodes) + " error codes\n";
  }
  out += tablesText(fleet, colour, baseline);
  if (!fleet.damaged().empty()) {
    out += "\nDamaged captures, not counted\n";
    for (const auto& [name, capture] : fleet.damaged()) {
      out += "  " + printable(name) + ": " + printable(capture.problems.front()) + "\n";
      for (std::size_t i = 1; i < capture.problems.size(); ++i) {
        out += "    " + printable(capture.problems[i]) + "\n";
      }
    }
  }
  if (!fleet.unreadable().empty() || !fleet.notRead().empty()) {
    out += "\nNot read\n";
    for (const UnreadableInput& input : fleet.unreadable()) {
      out += "  " + printable(input.message) + "\n";
    }
    for (const std::string& name : fleet.notRead()) {
      out += "  " + printable(name) + ": " + kNotReadReason + "\n";
    }
  }
  return out;
}

}  // namespace bootrom_classify
