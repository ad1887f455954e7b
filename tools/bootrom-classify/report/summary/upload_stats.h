// What the uploads of one firmware file came to, over any number of sessions and
// captures: how often it was tried and how each upload ended, how many attempts a success
// took, and how long a success took where the capture is time-stamped. Every figure is a
// count, so that stats of any parts add up exactly to those of the whole in any order.
//
//   UploadStats stats;
//   stats.add(file, session);           // one upload: a file of a session, retries included
//   total += stats;                     // exact, whatever the grouping
//   quantileMillis(total.durationsMs, 9, 10)   // the 90th percentile, nearest rank
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "checked_count.h"
#include "session.h"

namespace bootrom_classify {

// A count for each value: what an exact, mergeable set of figures needs.
template <typename Value>
using Histogram = std::map<Value, std::uint64_t>;

struct UploadStats {
  std::uint64_t uploads = 0;     // the file in a session, its retries included
  std::uint64_t attempts = 0;    // every attempt of those uploads
  std::uint64_t firstTry = 0;    // ended ok at the first attempt
  std::uint64_t afterRetry = 0;  // ended ok after a retry
  std::uint64_t failed = 0;      // its last attempt failed: never recovered in its session
  std::uint64_t cutOff = 0;      // its last attempt never ended (the capture or session did)
  Histogram<std::uint64_t> triesOfSuccesses;  // attempts a success took -> successes
  // Of the successes whose first and last lines carry times in seconds: from the first
  // attempt's first line to the last attempt's last line, in whole milliseconds.
  Histogram<std::int64_t> durationsMs;

  void add(const FileEntry& file, const Session& session);
  UploadStats& operator+=(const UploadStats& other);
  std::uint64_t succeeded() const { return firstTry + afterRetry; }
  bool operator==(const UploadStats& other) const;
};

template <typename Value>
void addHistogram(Histogram<Value>& into, const Histogram<Value>& from) {
  for (const auto& [value, count] : from) into[value] += count;
}

// The nearest-rank quantile num/den of the values (the smallest value with at least
// ceil(n * num / den) values at or below it); empty without values.
std::optional<std::int64_t> quantileMillis(const Histogram<std::int64_t>& values, std::uint64_t num,
                                           std::uint64_t den);

// How many values the histogram holds (throws CountOverflow past 2^64 - 1).
template <typename Value>
std::uint64_t histogramCount(const Histogram<Value>& values) {
  std::uint64_t n = 0;
  for (const auto& entry : values) addCount(n, entry.second);
  return n;
}

}  // namespace bootrom_classify
