// The horizontal scale of a session's chart on the download report's page
// (html_report.h): the seconds from the session's start when every record had a time,
// else its lines (each line one unit wide), mapped onto the chart's kWidth units after
// kLeft, with about six ticks at round steps.
//
//   const Axis axis(session);
//   const double x0 = axis.begin(attempt.start), x1 = axis.end(attempt.end);
//   for (const Axis::Tick& tick : axis.ticks()) ... axis.x(tick.offset) ... tick.label ...
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace bootrom_classify::html {

class Axis {
 public:
  struct Tick {
    double offset;
    std::string label;
  };

  explicit Axis(const Session& session);

  double x(double offset) const { return kLeft + offset / span * kWidth; }
  double begin(const Point& point) const { return x(offset(point, false)); }
  double end(const Point& point) const { return x(offset(point, true)); }
  // Where an event stands: at its line, or on a time axis at its time; a time that the
  // input was away, which has none of the capture's, right after the record before it.
  double at(const Event& event) const;

  // About six ticks at a round step: 1, 2 or 5 times a power of ten (whole minutes for a
  // timed session of minutes to days, whole lines for lines), each label with the
  // decimals its step needs.
  std::vector<Tick> ticks() const;

  static constexpr double kLeft = 230;
  static constexpr double kWidth = 700;

 private:
  std::string label(double value, double step, int decimals) const;
  double offset(const Point& point, bool atEnd) const;

  const Session& session;
  bool timed = false;
  double span = 1;
};

}  // namespace bootrom_classify::html
