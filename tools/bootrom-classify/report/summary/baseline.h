// The fleet in one period set beside another, the baseline: per firmware file its
// failures of its uploads, per error code the sessions it appears in of all sessions, in
// each period, and the change of that rate, the biggest rise first. Each rate keeps the
// counts it is made of, so that a rise on 3 uploads is shown as what it is.
//
// The tables by day are what it is made of, so both periods are whole UTC days; a day is
// in a period when it lies wholly inside. Without a chosen period, every day outside the
// baseline is compared with it.
//
//   const Baseline compared = compareWithBaseline(fleet, parsePeriod("2026-12-01..2026-12-07"),
//                                                 std::nullopt);
//   for (const BaselineRow& row : compared.files) ...rateChange(row)...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "period.h"

namespace bootrom_classify {

class FleetSummary;

// `part` of `whole`: failed uploads of uploads, or sessions with the code of sessions.
struct PeriodShare {
  std::uint64_t part = 0;
  std::uint64_t whole = 0;
};

struct BaselineRow {
  std::string key;  // the path, or the code
  PeriodShare baseline;
  PeriodShare chosen;
};

struct Baseline {
  Period baseline;
  std::optional<Period> chosen;  // empty: the days outside the baseline
  std::vector<BaselineRow> files;
  std::vector<BaselineRow> codes;
};

// Throws PeriodError when a period is not whole days.
Baseline compareWithBaseline(const FleetSummary& fleet, const Period& baseline,
                             const std::optional<Period>& chosen);

// The chosen rate less the baseline's, as a share (0.125: 12.5 points more); empty when a
// period has no uploads (or sessions) to make a rate of.
std::optional<double> rateChange(const BaselineRow& row);

}  // namespace bootrom_classify
