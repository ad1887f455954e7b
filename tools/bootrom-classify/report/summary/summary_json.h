// The fleet summary's JSON read back for a merge (the schema is docs/summary.schema.json;
// report/render's summary_json_writer.h writes it). The document carries each capture
// whole, with what its tables need (counts, and the duration of every timed success as a
// count per millisecond), so that summaries made apart merge exactly: every table at its
// top is derived from the captures alone, and only the captures are read back.
//
// A summary comes from elsewhere, so it is read strictly: bounded in depth and each key
// once (bounded_json.h), every key one of the format's, every count, hash and day as the
// format gives them, each capture consistent in itself. One that breaks a rule is refused
// with the place and the rule ("captures[3].lines: -1000 is not a count ..."). A key added
// to the format is added to the list of known keys of its object in summary_json.cpp.
//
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

// Captures with problems are the damaged ones (FleetSummary::add keeps them apart).
struct SummaryPart {
  std::vector<CaptureSummary> captures;
  std::vector<UnreadableInput> unreadable;
  std::vector<std::string> cutShort;  // why it was cut short; empty when complete
  std::vector<std::string> notRead;
};
SummaryPart readSummaryJson(std::string_view text);

}  // namespace bootrom_classify
