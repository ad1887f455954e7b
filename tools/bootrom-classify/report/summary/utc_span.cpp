#include "utc_span.h"

namespace bootrom_classify {

namespace {

// Reads fixed-width decimal fields off the front of a text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest(text) {}
  std::optional<int> digits(std::size_t n) {
    if (rest.size() < n) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = rest[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    rest.remove_prefix(n);
    return value;
  }
  bool take(char c) {
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
  bool take(std::string_view word) {
    if (rest.substr(0, word.size()) != word) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  bool atEnd() const { return rest.empty(); }
  bool atDigit() const { return !rest.empty() && rest.front() >= '0' && rest.front() <= '9'; }

 private:
  std::string_view rest;
};

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// The zone after a time: none, or UTC written as ISO 8601 writes it.
bool utcZoneOrNone(Cursor& at) {
  if (at.atEnd()) return true;
  const bool zone = at.take('Z') || at.take("+00:00") || at.take("-00:00");
  return zone && at.atEnd();
}

}  // namespace

std::optional<UtcSpan> parseUtcSpan(std::string_view text) {
  Cursor at(text);
  const std::optional<int> year = at.digits(4);
  if (!year || !at.take('-')) return std::nullopt;
  const std::optional<int> month = at.digits(2);
  if (!month || *month < 1 || *month > 12 || !at.take('-')) return std::nullopt;
  const std::optional<int> day = at.digits(2);
  if (!day || *day < 1 || *day > daysIn(*year, *month)) return std::nullopt;
  const std::int64_t dayMs = daysFromCivil(*year, *month, *day) * 86400000;
  if (at.atEnd()) return UtcSpan{dayMs, dayMs + 86400000};
  if (!at.take('T') && !at.take(' ')) return std::nullopt;
  const std::optional<int> hour = at.digits(2);
  if (!hour || *hour > 23 || !at.take(':')) return std::nullopt;
  const std::optional<int> minute = at.digits(2);
  if (!minute || *minute > 59) return std::nullopt;
  std::int64_t begin = dayMs + (*hour * 60 + *minute) * 60000;
  std::int64_t length = 60000;
  if (at.take(':')) {
    const std::optional<int> second = at.digits(2);
    if (!second || *second > 59) return std::nullopt;
    begin += *second * 1000;
    length = 1000;
    if (at.take('.') || at.take(',')) {
      int decimals = 0;
      while (at.atDigit()) {
        if (++decimals > 3) return std::nullopt;
        length /= 10;
        begin += *at.digits(1) * length;
      }
      if (decimals == 0) return std::nullopt;
    }
  }
  if (!utcZoneOrNone(at)) return std::nullopt;
  return UtcSpan{begin, begin + length};
}

}  // namespace bootrom_classify
