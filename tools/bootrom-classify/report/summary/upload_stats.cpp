#include "upload_stats.h"

#include <cmath>

namespace bootrom_classify {

namespace {

// The upload's span, from its first line to its last, when both have seconds.
std::optional<std::int64_t> spanMillis(const FileEntry& file, const Session& session) {
  const std::optional<double> from = session.secondsFromStart(file.attempts.front().start);
  const std::optional<double> to = session.secondsFromStart(file.attempts.back().end);
  // No span is given when a time is missing or runs backwards. Otherwise 1.25 s to 3.5 s gives
  // 2250.
  if (!from || !to || *to < *from) return std::nullopt;
  return std::llround((*to - *from) * 1000.0);
}

}  // namespace

void UploadStats::add(const FileEntry& file, const Session& session) {
  ++uploads;
  attempts += file.tries();
  switch (file.outcome()) {
    case Outcome::Ok:
      ++(file.tries() == 1 ? firstTry : afterRetry);
      ++triesOfSuccesses[file.tries()];
      if (const std::optional<std::int64_t> ms = spanMillis(file, session)) ++durationsMs[*ms];
      break;
    case Outcome::Failed:
      ++failed;
      break;
    case Outcome::Incomplete:
      ++cutOff;
      break;
  }
}

UploadStats& UploadStats::operator+=(const UploadStats& other) {
  uploads += other.uploads;
  attempts += other.attempts;
  firstTry += other.firstTry;
  afterRetry += other.afterRetry;
  failed += other.failed;
  cutOff += other.cutOff;
  addHistogram(triesOfSuccesses, other.triesOfSuccesses);
  addHistogram(durationsMs, other.durationsMs);
  return *this;
}

bool UploadStats::operator==(const UploadStats& other) const {
  return uploads == other.uploads && attempts == other.attempts && firstTry == other.firstTry &&
         afterRetry == other.afterRetry && failed == other.failed && cutOff == other.cutOff &&
         triesOfSuccesses == other.triesOfSuccesses && durationsMs == other.durationsMs;
}

std::optional<std::int64_t> quantileMillis(const Histogram<std::int64_t>& values, std::uint64_t num,
                                           std::uint64_t den) {
  const std::uint64_t n = histogramCount(values);
  if (n == 0) return std::nullopt;
  // ceil(n * num / den), without forming n * num, which may pass 64 bits.
  std::uint64_t rank = n / den * num + (n % den * num + den - 1) / den;
  if (rank == 0) rank = 1;
  std::uint64_t seen = 0;
  for (const auto& [value, count] : values) {
    seen += count;
    if (seen >= rank) return value;
  }
  return values.rbegin()->first;
}

}  // namespace bootrom_classify
