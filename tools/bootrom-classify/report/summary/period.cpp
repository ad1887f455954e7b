#include "period.h"

#include <cmath>
#include <optional>

#include "utc_time.h"

namespace bootrom_classify {

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kDay = kDaySeconds * 1000;  // in milliseconds
// Days of 0000-01-01 and 10000-01-01: the years a four-digit date can name.
constexpr std::int64_t kFirstDay = -719528;
constexpr std::int64_t kPastLastDay = 2932897;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Reads the text left to right; each take consumes only on success.
class Reader {
 public:
  explicit Reader(std::string_view text) : text(text) {}
  bool done() const { return at == text.size(); }
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool takeAny(std::string_view chars) {
    if (at < text.size() && chars.find(text[at]) != std::string_view::npos) {
      ++at;
      return true;
    }
    return false;
  }
  // Exactly `width` digits.
  std::optional<unsigned> digits(std::size_t width) {
    if (text.size() - at < width) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    at += width;
    return value;
  }
  bool atDigit() const { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

 private:
  std::string_view text;
  std::size_t at = 0;
};

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
  throw PeriodError(text, "is not a UTC time (" + why + ")");
}

// "Z", "+00:00", "+0000" or nothing: the only zone a time may name is UTC.
void readZone(Reader& in, std::string_view text) {
  if (in.take('Z') || in.done()) return;
  if (in.takeAny("+-")) {
    const std::optional<unsigned> hours = in.digits(2);
    in.take(':');
    const std::optional<unsigned> minutes = in.digits(2);
    if (hours && minutes && *hours == 0 && *minutes == 0) return;
  }
  refuse(text, "only UTC: Z, +00:00 or none");
}

}  // namespace

UtcSpan parseUtcSpan(std::string_view text) {
  static constexpr const char* kForm =
      "YYYY-MM-DD, YYYY-MM-DDTHH:MM, YYYY-MM-DDTHH:MM:SS or YYYY-MM-DDTHH:MM:SS.sss";
  Reader in(text);
  const std::optional<unsigned> year = in.digits(4);
  std::optional<unsigned> month, day;
  if (year && in.take('-')) month = in.digits(2);
  if (month && in.take('-')) day = in.digits(2);
  if (!day) refuse(text, kForm);
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
    refuse(text, "no such day");
  const std::int64_t dayStart = daysFromCivil(*year, *month, *day) * kDay;
  if (in.done()) return {dayStart, dayStart + kDay};
  if (!in.takeAny("T ")) refuse(text, kForm);
  const std::optional<unsigned> hour = in.digits(2);
  std::optional<unsigned> minute, second;
  if (hour && in.take(':')) minute = in.digits(2);
  if (!minute) refuse(text, kForm);
  std::int64_t length = 60000;
  std::int64_t fraction = 0;
  if (in.take(':')) {
    second = in.digits(2);
    if (!second) refuse(text, kForm);
    length = 1000;
    if (in.takeAny(".,")) {
      // Each decimal a tenth of the span before it, down to milliseconds.
      int decimals = 0;
      for (; in.atDigit(); ++decimals) {
        if (decimals == 3) refuse(text, "at most milliseconds");
        length /= 10;
        fraction += *in.digits(1) * length;
      }
      if (decimals == 0) refuse(text, kForm);
    }
  }
  if (*hour > 23 || *minute > 59 || (second && *second > 59)) refuse(text, "no such time");
  readZone(in, text);
  if (!in.done()) refuse(text, kForm);
  const std::int64_t begin =
      dayStart + (*hour * 3600 + *minute * 60 + second.value_or(0)) * std::int64_t{1000} + fraction;
  return {begin, begin + length};
}

Period parsePeriod(std::string_view text) {
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    throw PeriodError(text, "is not a period (FROM..TO, as 2026-12-01..2026-12-07)");
  }
  const UtcSpan from = parseUtcSpan(text.substr(0, dots));
  const UtcSpan to = parseUtcSpan(text.substr(dots + 2));
  if (to.end <= from.begin) {
    throw PeriodError(text, "ends before it begins");
  }
  return {from.begin, to.end};
}

bool Period::holds(double epoch) const {
  // Open bounds hold every moment, however far.
  const double ms = epoch * 1000.0;
  return (begin == kOpenStart || ms >= static_cast<double>(begin)) &&
         (end == kOpenEnd || ms < static_cast<double>(end));
}

bool Period::wholeDays() const {
  return (begin == kOpenStart || floorDiv(begin, kDay) * kDay == begin) &&
         (end == kOpenEnd || floorDiv(end, kDay) * kDay == end);
}

bool Period::holdsDay(const std::string& day) const {
  const UtcSpan span = parseUtcSpan(day);
  return (begin == kOpenStart || span.begin >= begin) && (end == kOpenEnd || span.end <= end);
}

std::string dayTextOf(double epoch) {
  // Outside the four-digit years (or not a number) a moment has no day that a date names.
  if (!(epoch >= static_cast<double>(kFirstDay * kDaySeconds) &&
        epoch < static_cast<double>(kPastLastDay * kDaySeconds))) {
    return std::string();
  }
  return utcDateText(floorDiv(static_cast<std::int64_t>(std::floor(epoch)), kDaySeconds));
}

}  // namespace bootrom_classify
