// The fleet summary as JSON (the schema is docs/summary.schema.json), and read back for a
// merge. The document carries each capture whole, with what its tables need (counts, and
// the duration of every timed success as a count per millisecond), so that summaries made
// apart merge exactly: every table at its top is derived from the captures alone.
//
//   const std::string text = summaryJson(fleet);            // dump(2), one line feed at the end
//   SummaryPart part = readSummaryJson(text);                // throws SummaryFormatError
//   for (CaptureSummary& c : part.captures) fleet.add(std::move(c));
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "capture_summary.h"
#include "fleet_summary.h"

namespace bootrom_classify {

// The version of the document's layout, its "summary" key; a reader takes only its own.
inline constexpr int kSummaryFormat = 1;

struct SummaryFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string summaryJson(const FleetSummary& fleet);

struct SummaryPart {
  std::vector<CaptureSummary> captures;
  std::vector<UnreadableInput> unreadable;
};
SummaryPart readSummaryJson(std::string_view text);

// One capture alone, as the document holds it (compact), and back: how the sessions of a
// capture that were summarised on other threads reach it.
std::string captureJson(const CaptureSummary& capture);
CaptureSummary captureFromJson(std::string_view text);

}  // namespace bootrom_classify
