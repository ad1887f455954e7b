// The engines table of the fleet summary: each engine's latest state and its visits, made
// from the captures alone (a capture is one visit; its engine came from its path), so that
// it comes out the same from captures, from a merge and from the database.
//
// An engine's latest state is the verdict of its session that began last by a dated start
// (the later capture name breaks a tie). Where none of its captures has a dated session,
// it is the last session of its capture last in name order, and the row says that no time
// chose it (latestStartMs empty).
//
//   for (const EngineRow& row : engineRows(fleet)) ...   // worst first
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fleet_summary.h"

namespace bootrom_classify {

struct EngineRow {
  std::string engine;
  std::optional<Verdict> latest;              // empty: none of its captures had a session
  std::optional<std::int64_t> latestStartMs;  // when that session began; empty: not by time
  std::string latestCapture;                  // the capture that holds it
  std::uint64_t visits = 0;                   // its captures
  std::uint64_t failingVisits = 0;  // of those, the ones whose last session did not succeed
  // The files whose uploads failed on it, with the failed uploads: most first, then by path.
  std::vector<std::pair<std::string, std::uint64_t>> failedFiles;
};

// Worst first: by the latest state (as captures are ordered), then more failing visits,
// then name. Captures of no known engine are in no row.
std::vector<EngineRow> engineRows(const FleetSummary& fleet);

// The captures counted whose engine is not known.
std::uint64_t capturesOfNoEngine(const FleetSummary& fleet);

}  // namespace bootrom_classify
