#include "engine_table.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "checked_count.h"

namespace bootrom_classify {

namespace {

// What the rows are made of while the captures are gone through in name order.
struct EngineParts {
  EngineRow row;
  const CaptureSummary* byTime = nullptr;  // holds the latest dated session
  const CaptureSummary* byName = nullptr;  // the last capture in name order
  std::map<std::string, std::uint64_t> failed;
};

bool failing(const CaptureSummary& capture) {
  return capture.last() && *capture.last() != Verdict::Succeeded;
}

EngineRow finished(EngineParts&& parts) {
  EngineRow row = std::move(parts.row);
  if (parts.byTime != nullptr) {
    row.latest = parts.byTime->latestDated->verdict;
    row.latestStartMs = parts.byTime->latestDated->startMs;
    row.latestCapture = parts.byTime->name;
  } else {
    row.latest = parts.byName->last();
    row.latestCapture = parts.byName->name;
  }
  row.failedFiles.assign(parts.failed.begin(), parts.failed.end());
  std::stable_sort(row.failedFiles.begin(), row.failedFiles.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return row;
}

}  // namespace

std::vector<EngineRow> engineRows(const FleetSummary& fleet) {
  std::map<std::string, EngineParts> byEngine;
  for (const auto& [name, capture] : fleet.captures()) {
    if (!capture.engine) continue;
    EngineParts& parts = byEngine[*capture.engine];
    ++parts.row.visits;
    if (failing(capture)) ++parts.row.failingVisits;
    // In name order, so that a later capture of an equal start wins the tie.
    if (capture.latestDated &&
        (parts.byTime == nullptr ||
         capture.latestDated->startMs >= parts.byTime->latestDated->startMs)) {
      parts.byTime = &capture;
    }
    parts.byName = &capture;
    for (const auto& [path, stats] : capture.files) {
      if (stats.failed > 0) addCount(parts.failed[path], stats.failed);
    }
  }
  std::vector<EngineRow> rows;
  rows.reserve(byEngine.size());
  for (auto& [engine, parts] : byEngine) {
    parts.row.engine = engine;
    rows.push_back(finished(std::move(parts)));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const EngineRow& a, const EngineRow& b) {
    const int rankA = stateRank(a.latest), rankB = stateRank(b.latest);
    if (rankA != rankB) return rankA < rankB;
    return a.failingVisits > b.failingVisits;
  });
  return rows;
}

std::uint64_t capturesOfNoEngine(const FleetSummary& fleet) {
  return static_cast<std::uint64_t>(
      std::count_if(fleet.captures().begin(), fleet.captures().end(),
                    [](const auto& entry) { return !entry.second.engine; }));
}

}  // namespace bootrom_classify
