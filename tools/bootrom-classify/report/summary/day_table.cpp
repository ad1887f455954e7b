#include "day_table.h"

#include <algorithm>

#include "capture_summary.h"
#include "fleet_summary.h"

namespace bootrom_classify {

FileDayStats& FileDayStats::operator+=(const FileDayStats& other) {
  uploads += other.uploads;
  failed += other.failed;
  return *this;
}

bool FileDayStats::operator==(const FileDayStats& other) const {
  return uploads == other.uploads && failed == other.failed;
}

void DayTables::addSession(const Session& session) {
  const std::optional<std::string> day = dayOf(session.start);
  if (!day) return;
  for (const FileEntry& file : session.files) {
    FileDayStats& stats = files[{*day, wellFormedUtf8(file.path)}];
    ++stats.uploads;
    if (file.outcome() == Outcome::Failed) ++stats.failed;
  }
  // A code once per session, as its texts are kept (the database keeps them so too).
  std::vector<std::string> seen;
  for (const Event& event : session.events) {
    if (event.kind != EventKind::ErrorCode) continue;
    std::string code = wellFormedUtf8(event.code);
    if (std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
    ++codes[{*day, code}];
    seen.push_back(std::move(code));
  }
}

bool DayTables::operator==(const DayTables& other) const {
  return files == other.files && codes == other.codes;
}

std::vector<FileDayRow> fileDayRows(const FleetSummary& fleet) {
  std::map<DayKey, FileDayStats> total;
  for (const auto& entry : fleet.captures()) {
    for (const auto& [key, stats] : entry.second.byDay.files) total[key] += stats;
  }
  std::vector<FileDayRow> rows;
  rows.reserve(total.size());
  for (const auto& [key, stats] : total) rows.push_back({key.first, key.second, stats});
  return rows;
}

}  // namespace bootrom_classify
