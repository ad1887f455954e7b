#include "session.h"

#include <algorithm>

namespace bootrom_classify {

using namespace zib::telvik::quon;

void Point::set(std::uint64_t atLine, const TimeStamp* stamp) {
  // The text first: when it cannot be had, the point stays as it was.
  if (stamp) {
    time.assign(stamp->text);
    line = atLine;
    seconds = stamp->seconds;
    scale = stamp->scale;
  } else {
    line = atLine;
    time.clear();
    seconds.reset();
    scale = TimeScale::None;
  }
}

Point pointAt(std::uint64_t line, const TimeStamp* time) {
  Point point;
  point.set(line, time);
  return point;
}

Outcome Attempt::outcome() const {
  if (flaggedLine == 0) return Outcome::Incomplete;
  return succeeded ? Outcome::Ok : Outcome::Failed;
}

std::optional<double> Session::durationSeconds() const {
  if (!timed) return std::nullopt;
  const std::optional<double> seconds = secondsFromStart(end);
  if (!seconds) return std::nullopt;
  return std::max(0.0, *seconds);
}

std::optional<double> Session::secondsFromStart(const Point& point) const {
  if (!start.seconds || !point.seconds || start.scale != point.scale) return std::nullopt;
  constexpr double kDay = 86400;
  double seconds = *point.seconds - *start.seconds;
  if (start.scale == TimeScale::TimeOfDay && seconds < -kDay / 2) seconds += kDay;
  return seconds;
}

std::size_t unlistedErrorCodes(const EventCounts& unlisted) {
  return unlisted[static_cast<std::size_t>(EventKind::ErrorCode)];
}

std::size_t unlistedOtherEvents(const EventCounts& unlisted) {
  std::size_t others = 0;
  for (const std::size_t n : unlisted) others += n;
  return others - unlistedErrorCodes(unlisted);
}

std::string_view fileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool hasDirectory(std::string_view path) {
  return path.find_first_of("/\\") != std::string_view::npos;
}

bool isBanner(MessageType type) {
  return type == MessageType_DownloadModeOrange || type == MessageType_DownloadMode;
}

}  // namespace bootrom_classify
