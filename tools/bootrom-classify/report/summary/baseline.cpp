#include "baseline.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "checked_count.h"
#include "fleet_summary.h"

namespace bootrom_classify {

namespace {

// Which side of the comparison a day counts for; a day may be on both.
struct Sides {
  bool baseline = false;
  bool chosen = false;
};

class DaySides {
 public:
  DaySides(const Period& baseline, const std::optional<Period>& chosen)
      : baseline(baseline), chosen(chosen) {}
  Sides of(const std::string& day) {
    const auto found = known.find(day);
    if (found != known.end()) return found->second;
    Sides sides;
    try {
      const bool inBaseline = baseline.holdsDay(day);
      sides = {inBaseline, chosen ? chosen->holdsDay(day) : !inBaseline};
    } catch (const PeriodError&) {
      // A day of a summary from elsewhere that no calendar has (2026-02-30): in neither.
    }
    known.emplace(day, sides);
    return sides;
  }

 private:
  Period baseline;
  std::optional<Period> chosen;
  std::map<std::string, Sides> known;
};

void add(PeriodShare& share, std::uint64_t part, std::uint64_t whole) {
  addCount(share.part, part);
  addCount(share.whole, whole);
}

void addToSides(BaselineRow& row, Sides sides, std::uint64_t part, std::uint64_t whole) {
  if (sides.baseline) add(row.baseline, part, whole);
  if (sides.chosen) add(row.chosen, part, whole);
}

// Biggest rise first; rows without a change (a period without a rate) after, by key.
std::vector<BaselineRow> ranked(std::map<std::string, BaselineRow>&& byKey) {
  std::vector<BaselineRow> rows;
  rows.reserve(byKey.size());
  for (auto& [key, row] : byKey) {
    row.key = key;
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const BaselineRow& a, const BaselineRow& b) {
    const std::optional<double> changeA = rateChange(a), changeB = rateChange(b);
    if (changeA.has_value() != changeB.has_value()) return changeA.has_value();
    if (changeA && *changeA != *changeB) return *changeA > *changeB;
    return a.chosen.whole > b.chosen.whole;
  });
  return rows;
}

}  // namespace

Baseline compareWithBaseline(const FleetSummary& fleet, const Period& baseline,
                             const std::optional<Period>& chosen) {
  if (!baseline.wholeDays() || (chosen && !chosen->wholeDays())) {
    throw PeriodError("", "is not whole days: the summary counts by day");
  }
  DaySides sides(baseline, chosen);
  // The sessions of each period: what a code's share is of.
  PeriodShare sessions;
  std::map<std::string, BaselineRow> files, codes;
  for (const auto& entry : fleet.captures()) {
    const CaptureSummary& capture = entry.second;
    for (const auto& [day, stats] : capture.days) {
      const Sides on = sides.of(day);
      if (on.baseline) addCount(sessions.part, stats.sessions);
      if (on.chosen) addCount(sessions.whole, stats.sessions);
    }
    for (const auto& [key, stats] : capture.byDay.files) {
      const Sides on = sides.of(key.first);
      if (on.baseline || on.chosen) addToSides(files[key.second], on, stats.failed, stats.uploads);
    }
    for (const auto& [key, n] : capture.byDay.codes) {
      const Sides on = sides.of(key.first);
      if (on.baseline || on.chosen) addToSides(codes[key.second], on, n, 0);
    }
  }
  for (auto& [code, row] : codes) {
    row.baseline.whole = sessions.part;
    row.chosen.whole = sessions.whole;
  }
  return {baseline, chosen, ranked(std::move(files)), ranked(std::move(codes))};
}

std::optional<double> rateChange(const BaselineRow& row) {
  if (row.baseline.whole == 0 || row.chosen.whole == 0) return std::nullopt;
  const auto rate = [](const PeriodShare& s) {
    return static_cast<long double>(s.part) / static_cast<long double>(s.whole);
  };
  return static_cast<double>(rate(row.chosen) - rate(row.baseline));
}

}  // namespace bootrom_classify
