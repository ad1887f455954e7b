/*
 * Turns points and events of a session into chart positions and picks round steps for the ticks.
 * The constructor chooses between seconds and lines once, and the other methods follow that
 * choice. Offsets count from the session's start either way, while line labels show the capture's
 * own line numbers. The session is held by reference and must outlive the axis.
 */
#include "timeline_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace bootrom_classify::html {

Axis::Axis(const Session& session) : session(session) {
  const std::optional<double> duration = session.durationSeconds();
  timed = duration.has_value();
  span = timed ? *duration : static_cast<double>(session.lineSpan());
  // x() divides by span and ticks() takes a logarithm of it, so zero must not get through.
  if (span <= 0) span = 1;
}

std::vector<Axis::Tick> Axis::ticks() const {
  const double raw = span / 6;
  double step = 0;
  int decimals = 0;
  // A span of 600 s gives raw 100, so the step becomes 2 minutes, with ticks at 0, 120 and so on
  // to 600.
  if (timed && raw > 30 && raw <= 1440 * 60) {
    for (const double minutes : {1, 2, 5, 10, 15, 30, 60, 120, 240, 480, 720, 1440}) {
      step = minutes * 60;
      if (step >= raw) break;
    }
  } else {
    const int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double power = std::pow(10.0, exponent);
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
      step = factor * power;
      // The tolerance keeps a rounding error in the power from pushing an exact fit to the next
      // factor.
      if (step >= raw * (1 - 1e-9)) break;
    }
    decimals = step < 1 ? std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9))) : 0;
    if (!timed) step = std::max(step, 1.0);
  }
  std::vector<Tick> out;
  const double first = timed ? 0 : std::ceil(static_cast<double>(session.start.line) / step) * step;
  const double origin = timed ? 0 : static_cast<double>(session.start.line);
  for (int k = 0;; ++k) {
    const double value = first + k * step;  // not summed up: no error creeps in
    if (value - origin > span + 1e-9) break;
    out.push_back({value - origin, label(value, step, decimals)});
  }
  return out;
}

std::string Axis::label(double value, double step, int decimals) const {
  if (!timed) return "line " + std::to_string(static_cast<long long>(std::llround(value)));
  char text[40];
  if (value == 0) return "0 s";
  if (step >= 60) {
    std::snprintf(text, sizeof text, "+%lld min", std::llround(value / 60));
  } else {
    std::snprintf(text, sizeof text, "+%.*f s", decimals, value);
  }
  return text;
}

double Axis::at(const Event& event) const {
  if (timed && event.absence && event.absence->after) return end(*event.absence->after);
  return begin(event.at);
}

double Axis::offset(const Point& point, bool atEnd) const {
  if (timed) return session.secondsFromStart(point).value_or(0);
  // A range that starts and ends on the session's first line runs from 0 to 1, so it keeps a
  // width.
  return static_cast<double>(point.line - session.start.line) + (atEnd ? 1 : 0);
}

}  // namespace bootrom_classify::html
