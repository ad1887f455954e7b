// The fleet summary's JSON document (the format of summary_json.h, whose reader takes it
// back for a merge), written as it goes with PrettyJson rather than built as one
// nlohmann document and dumped: the same bytes as that dump(2), without a document's
// memory, which for a summary of many captures and files is many times the text.
//
//   writeSummaryJson(fleet, [&](std::string_view text) { destination.put(text); });
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "baseline.h"
#include "fleet_summary.h"

namespace bootrom_classify {

// Hands the document on in pieces of about kJsonPiece bytes (each capture's entry whole).
// With a baseline, its comparison ("baseline") follows the tables.
void writeSummaryJson(const FleetSummary& fleet, const std::function<void(std::string_view)>& write,
                      const Baseline* baseline = nullptr);

inline constexpr std::size_t kJsonPiece = std::size_t(64) * 1024;

}  // namespace bootrom_classify
