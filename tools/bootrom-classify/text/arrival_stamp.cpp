#include "arrival_stamp.h"

#include <cstdint>
#include <cstdio>

#include "stamp_forms.h"

namespace bootrom_classify {

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The date of the proleptic Gregorian calendar `days` after 1970-01-01 (by hand: the C
// library's gmtime differs between platforms and is not thread-safe everywhere).
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2), month, day};
}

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
  bool daily = false;
  const std::optional<double> seconds = secondsOfStamp(text, &daily);
  if (!seconds) return false;  // "2026-13-45...": digits in the shape, but no time
  stamp.text.assign(text);
  stamp.seconds = seconds;
  stamp.daily = daily;
  line.remove_prefix(kShape.size());
  return true;
}

std::string arrivalStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  const std::int64_t msOfDay = ((ms % 86400000) + 86400000) % 86400000;
  const CivilDate date = civilFromDays((ms - msOfDay) / 86400000);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ ",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
  return text;
}

}  // namespace bootrom_classify
