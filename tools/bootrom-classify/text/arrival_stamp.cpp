#include "arrival_stamp.h"

#include "stamp_forms.h"
#include "utc_time.h"

namespace bootrom_classify {

namespace {

// Where arrivalStamp puts digits in "2026-12-22T10:00:01.123Z ", and what it puts
// elsewhere.
constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ ";

bool hasShape(std::string_view line) {
  if (line.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

bool stripArrivalStamp(std::string_view& line, TimeStamp& stamp) {
  if (!hasShape(line)) return false;
  const std::string_view text = line.substr(0, kShape.size() - 1);
  TimeScale scale = TimeScale::None;
  const std::optional<double> seconds = secondsOfStamp(text, &scale);
  if (!seconds) return false;  // "2026-13-45...": digits in the shape, but no time
  stamp.text.assign(text);
  stamp.seconds = seconds;
  stamp.scale = scale;
  line.remove_prefix(kShape.size());
  return true;
}

std::string arrivalStamp(std::chrono::system_clock::time_point when) {
  return utcTimeText(when) + ' ';
}

}  // namespace bootrom_classify
