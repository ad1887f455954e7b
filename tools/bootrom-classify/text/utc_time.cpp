#include "utc_time.h"

#include <cstdint>
#include <cstdio>

namespace bootrom_classify {

namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's
// civil_from_days): the same on every platform, without the C library's time zone state.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  // Division truncates towards zero, so negative days are shifted first to round the era down and
  // keep `dayOfEra` within 0 to 146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  // January and February close a year that starts in March, hence the 1 added: day 0 gives era 4,
  // year 369 and shifted month 10, that is 1970-01-01.
  return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string utcDateText(std::int64_t days) {
  const CivilDate date = civilFromDays(days);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year),
                date.month, date.day);
  return text;
}

std::string utcTimeText(std::chrono::system_clock::time_point moment) {
  using std::chrono::milliseconds;
  return utcMillisText(std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

std::string utcMillisText(std::int64_t ms) {
  constexpr std::int64_t kDayMs = 86400000;
  std::int64_t days = ms / kDayMs, inDay = ms % kDayMs;
  if (inDay < 0) {
    inDay += kDayMs;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(inDay / 3600000), static_cast<long long>(inDay / 60000 % 60),
                static_cast<long long>(inDay / 1000 % 60), static_cast<long long>(inDay % 1000));
  return text;
}

}  // namespace bootrom_classify
