// --since and --until: a summary of the sessions that began in a period. A session is in
// it by its start alone, and only a dated start (a stamp with its date and year) places it;
// a session with no such start is left out and counted apart, as are those that began
// outside the period, so that the summary can say what it did not count.
//
// A capture's share of the period is made from its session rows (keepSessionRows), which
// the database holds too, so that the summary of a period is the same from captures and
// from the database. It holds the capture's sessions in the period, their files, error
// codes and days; the capture's lines and records whole; no error code outside a session
// (those have no session to begin in) and no count of codes past the detail kept of a
// session (the rows do not hold it). A capture with no session in the period is no part
// of it; a damaged one is kept apart, as always.
//
//   SessionPeriod period{sinceMs, untilMs};
//   PeriodCounts left;
//   if (auto share = periodShare(capture, period, left)) fleet.add(std::move(*share));
#pragma once

#include <cstdint>
#include <optional>

#include "capture_summary.h"
#include "period.h"

namespace bootrom_classify {

struct SessionPeriod {
  std::optional<std::int64_t> sinceMs;  // UTC milliseconds, included; empty: no bound
  std::optional<std::int64_t> untilMs;  // excluded
  bool holds(std::int64_t ms) const {
    return (!sinceMs || ms >= *sinceMs) && (!untilMs || ms < *untilMs);
  }
  bool operator==(const SessionPeriod& other) const {
    return sinceMs == other.sinceMs && untilMs == other.untilMs;
  }
  // The same bounds as a Period (open where there is none), as --baseline compares it.
  Period span() const { return {sinceMs.value_or(kOpenStart), untilMs.value_or(kOpenEnd)}; }
};

// The sessions a period left out of a summary.
struct PeriodCounts {
  std::uint64_t undated = 0;  // no dated start
  std::uint64_t outside = 0;  // began before or after the period
  PeriodCounts& operator+=(const PeriodCounts& other);
};

std::optional<CaptureSummary> periodShare(const CaptureSummary& capture,
                                          const SessionPeriod& period, PeriodCounts& left);

}  // namespace bootrom_classify
