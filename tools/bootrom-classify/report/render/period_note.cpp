#include "period_note.h"

#include "utc_time.h"

namespace bootrom_classify {

std::string periodNote(const FleetSummary& fleet) {
  const SessionPeriod& period = *fleet.period();
  std::string out = "sessions that began";
  if (period.sinceMs) out += " from " + utcMillisText(*period.sinceMs);
  if (period.untilMs) {
    out += (period.sinceMs ? " to before " : " before ") + utcMillisText(*period.untilMs);
  }
  const PeriodCounts& left = fleet.periodLeftOut();
  out += " (UTC); not counted: " + std::to_string(left.undated) +
         (left.undated == 1 ? " session" : " sessions") + " with no dated start, " +
         std::to_string(left.outside) + " that began outside the period";
  return out;
}

}  // namespace bootrom_classify
