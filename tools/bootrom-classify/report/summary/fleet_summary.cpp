#include "fleet_summary.h"

#include <algorithm>
#include <tuple>

#include "report_exit.h"

namespace bootrom_classify {

bool UnreadableInput::operator<(const UnreadableInput& other) const {
  return std::tie(name, message) < std::tie(other.name, other.message);
}

bool UnreadableInput::operator==(const UnreadableInput& other) const {
  return name == other.name && message == other.message;
}

namespace {

// What is kept of a capture whose read ended in trouble: what it is, and what happened.
CaptureSummary damagedPart(CaptureSummary&& capture) {
  CaptureSummary kept;
  kept.name = std::move(capture.name);
  kept.content = capture.content;
  kept.problems = std::move(capture.problems);
  kept.engine = std::move(capture.engine);
  return kept;
}

template <typename Value>
void insertOnce(std::vector<Value>& sorted, Value value) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), value);
  if (at != sorted.end() && *at == value) return;
  sorted.insert(at, std::move(value));
}

// One row per key of a capture's table (`table`: its files, its codes), the key's stats
// summed over the captures and the number of captures that have it, in key order.
template <typename Row, typename Table>
std::vector<Row> summedRows(const std::map<std::string, CaptureSummary>& captures,
                            Table CaptureSummary::*table, std::string Row::*key) {
  std::map<std::string, Row> byKey;
  for (const auto& entry : captures) {
    for (const auto& [name, stats] : entry.second.*table) {
      Row& row = byKey[name];
      row.stats += stats;
      ++row.captures;
    }
  }
  std::vector<Row> rows;
  rows.reserve(byKey.size());
  for (auto& [name, row] : byKey) {
    row.*key = name;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

const CaptureSummary* FleetSummary::add(CaptureSummary&& capture) {
  const bool sound = capture.problems.empty();
  std::map<std::string, CaptureSummary>& home = sound ? byName : damagedByName;
  const std::map<std::string, CaptureSummary>& other = sound ? damagedByName : byName;
  if (const auto met = other.find(capture.name); met != other.end()) return &met->second;
  if (!sound) capture = damagedPart(std::move(capture));
  const auto found = home.find(capture.name);
  if (found == home.end()) {
    std::string name = capture.name;
    home.emplace(std::move(name), std::move(capture));
    return nullptr;
  }
  return found->second == capture ? nullptr : &found->second;
}

void FleetSummary::addUnreadable(UnreadableInput input) {
  insertOnce(cannotRead, std::move(input));
}

void FleetSummary::cutShort(const std::string& why) { insertOnce(cuts, why); }

void FleetSummary::addNotRead(const std::string& name) { insertOnce(unread, name); }

SummaryTotals FleetSummary::totals() const {
  SummaryTotals totals;
  totals.captures = byName.size();
  totals.unreadable = cannotRead.size();
  totals.damaged = damagedByName.size();
  totals.notRead = unread.size();
  for (const auto& entry : damagedByName) totals.problems += entry.second.problems.size();
  for (const auto& entry : byName) {
    const CaptureSummary& capture = entry.second;
    totals.sessions += capture.verdicts.size();
    for (const Verdict verdict : capture.verdicts) {
      ++totals.sessionsByVerdict[static_cast<std::size_t>(verdict)];
    }
    if (!capture.last()) ++totals.withoutSession;
    if (capture.last() && *capture.last() != Verdict::Succeeded) ++totals.lastNotSucceeded;
    totals.lines += capture.lines;
    totals.records += capture.records;
    totals.unnamedFiles += capture.unnamedFiles;
    totals.unnamedErrorCodes += capture.unnamedErrorCodes;
  }
  return totals;
}

int stateRank(const std::optional<Verdict>& last) {
  if (!last) return 3;
  switch (*last) {
    case Verdict::Failed:
      return 0;
    case Verdict::Incomplete:
      return 1;
    case Verdict::InProgress:
      return 2;
    case Verdict::Succeeded:
      break;
  }
  // Success ranks behind having no session, so a capture with nothing to show is listed above one
  // that worked.
  return 4;
}

std::vector<const CaptureSummary*> FleetSummary::captureRows() const {
  std::vector<const CaptureSummary*> rows;
  rows.reserve(byName.size());
  for (const auto& entry : byName) rows.push_back(&entry.second);
  // Stable over name order: ties stay by name.
  std::stable_sort(rows.begin(), rows.end(), [](const CaptureSummary* a, const CaptureSummary* b) {
    const int rankA = stateRank(a->last()), rankB = stateRank(b->last());
    if (rankA != rankB) return rankA < rankB;
    // Of two captures that both ended in failure, one with 3 failed sessions comes before one with
    // 1.
    return a->sessionsWith(Verdict::Failed) > b->sessionsWith(Verdict::Failed);
  });
  return rows;
}

std::vector<FileRow> FleetSummary::fileRows() const {
  std::vector<FileRow> rows = summedRows(byName, &CaptureSummary::files, &FileRow::path);
  std::stable_sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) {
    return std::make_tuple(a.stats.failed, a.stats.cutOff, a.stats.afterRetry) >
           std::make_tuple(b.stats.failed, b.stats.cutOff, b.stats.afterRetry);
  });
  return rows;
}

std::vector<CodeRow> FleetSummary::codeRows() const {
  std::vector<CodeRow> rows = summedRows(byName, &CaptureSummary::codes, &CodeRow::code);
  std::stable_sort(rows.begin(), rows.end(), [](const CodeRow& a, const CodeRow& b) {
    return std::make_tuple(a.stats.failedSessions, a.stats.sessions, a.captures) >
           std::make_tuple(b.stats.failedSessions, b.stats.sessions, b.captures);
  });
  return rows;
}

std::vector<DayRow> FleetSummary::dayRows() const {
  std::map<std::string, DayStats> byDay;
  for (const auto& entry : byName) {
    for (const auto& [day, stats] : entry.second.days) byDay[day] += stats;
  }
  std::vector<DayRow> rows;
  rows.reserve(byDay.size());
  // Days are written year first with fixed width, so the map's text order is date order.
  for (const auto& [day, stats] : byDay) rows.push_back({day, stats});
  return rows;
}

int summaryExitStatus(const FleetSummary& fleet) {
  const SummaryTotals totals = fleet.totals();
  if (totals.unreadable > 0 || totals.problems > 0 || totals.notRead > 0 || !fleet.complete()) {
    return ReportExit_Trouble;
  }
  std::optional<Verdict> worst;
  for (const auto& entry : fleet.captures()) {
    const std::optional<Verdict> last = entry.second.last();
    if (last && (!worst || stateRank(last) < stateRank(worst))) worst = last;
  }
  return downloadExitStatus(totals.records > 0, worst);
}

}  // namespace bootrom_classify
