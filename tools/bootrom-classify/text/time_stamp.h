// The time that a capture program wrote in front of a console line, kept with the
// records of that line once the prefix has been removed.
//
//   TimeStamp stamp{"2026-12-22T10:00:01.123Z", 1797933601.123};
//   if (stamp.seconds) duration = *later.seconds - *stamp.seconds;
#pragma once

#include <optional>
#include <string>

namespace bootrom_classify {

struct TimeStamp {
  // As the capture wrote it, without surrounding brackets.
  std::string text;
  // On a scale whose differences are durations in seconds (wall-clock forms: seconds since
  // the epoch, taken as UTC when no zone is written; kernel forms: seconds since start);
  // empty when the form gives no such figure.
  std::optional<double> seconds;
  // The seconds are a time of day alone (no date): they start again at 0 each midnight, so
  // a later line may carry a smaller figure.
  bool daily = false;
};

}  // namespace bootrom_classify
