// The time that a capture program wrote in front of a console line, kept with the
// records of that line once the prefix has been removed.
//
//   TimeStamp stamp{"2026-12-22T10:00:01.123Z", 1797933601.123, TimeScale::Dated};
//   if (stamp.seconds && stamp.scale == later.scale) duration = *later.seconds - *stamp.seconds;
#pragma once

#include <optional>
#include <string>

namespace bootrom_classify {

// What the seconds of a stamp count from. Two stamps' seconds make a duration only when
// their scales are the same: a time of day and a date, or a kernel stamp and either,
// cannot be subtracted.
enum class TimeScale : unsigned char {
  None,         // no seconds
  Dated,        // since the epoch, from a date with its year
  YearUnknown,  // since the epoch, from a date without its year (1970 stands in)
  SinceStart,   // since the machine started (the kernel's forms)
  TimeOfDay,    // since midnight: they start again at 0 each day
};

struct TimeStamp {
  // As the capture wrote it, without surrounding brackets.
  std::string text;
  // On a scale whose differences are durations in seconds (wall-clock forms: seconds since
  // the epoch, taken as UTC when no zone is written; kernel forms: seconds since start);
  // empty when the form gives no such figure.
  std::optional<double> seconds;
  // What the seconds count from; with TimeOfDay a later line may carry a smaller figure.
  TimeScale scale = TimeScale::None;
};

}  // namespace bootrom_classify
