#include "time_prefix.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bootrom_classify {

namespace {

using Match = boost::match_results<const char*>;
using Seconds = std::optional<double>;

#define KELS_MONTH "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
#define KELS_CLOCK "(\\d{2}):(\\d{2}):(\\d{2}(?:[.,]\\d+)?)"

int field(const Match& m, int i) {
  int value = 0;
  for (const char* p = m[i].first; p != m[i].second; ++p) value = value * 10 + (*p - '0');
  return value;
}

// "07" or "07.25" or "07,25".
double decimal(const char* first, const char* last) {
  double value = 0;
  double scale = 0;
  for (const char* p = first; p != last; ++p) {
    if (*p == '.' || *p == ',') {
      scale = 1;
    } else if (scale == 0) {
      value = value * 10 + (*p - '0');
    } else {
      scale /= 10;
      value += (*p - '0') * scale;
    }
  }
  return value;
}

int month(const Match& m, int i) {
  static const std::string_view names = "JanFebMarAprMayJunJulAugSepOctNovDec";
  return static_cast<int>(names.find(std::string_view(m[i].first, 3)) / 3) + 1;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Seconds since the epoch (UTC); empty when a field is out of its range.
Seconds wallClock(int year, int mon, int day, const Match& m, int clock) {
  const int hour = field(m, clock), minute = field(m, clock + 1);
  const double second = decimal(m[clock + 2].first, m[clock + 2].second);
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second >= 61) {
    return std::nullopt;
  }
  return static_cast<double>(
             daysFromCivil(year, static_cast<unsigned>(mon), static_cast<unsigned>(day))) *
             86400 +
         hour * 3600 + minute * 60 + second;
}

Seconds iso(const Match& m, int f) {
  Seconds s = wallClock(field(m, f), field(m, f + 1), field(m, f + 2), m, f + 3);
  const std::string_view zone(m[f + 6].first, static_cast<std::size_t>(m[f + 6].length()));
  if (s && zone.size() >= 3) {
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const std::size_t at = zone.size() > 3 && zone[3] == ':' ? 4 : 3;
    const int minutes = zone.size() >= at + 2 ? (zone[at] - '0') * 10 + (zone[at + 1] - '0') : 0;
    *s -= (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  }
  return s;
}
Seconds weekday(const Match& m, int f) {
  return wallClock(field(m, f + 5), month(m, f), field(m, f + 1), m, f + 2);
}
// No year is written: the year 1970 stands in, so that differences stay durations.
Seconds syslog(const Match& m, int f) {
  return wallClock(1970, month(m, f), field(m, f + 1), m, f + 2);
}
Seconds kernel(const Match& m, int f) { return decimal(m[f].first, m[f].second); }
// A time of day: seconds since midnight.
Seconds timeOfDay(const Match& m, int f) { return wallClock(1970, 1, 1, m, f); }

struct BuiltIn {
  const char* body;  // the time as written; its groups are the fields
  Seconds (*seconds)(const Match&, int firstField);
  bool bracketsOnly;
  const char* leads;  // the bytes the body can start with
};

constexpr const char* kDigits = "0123456789";

// In the order detection tries them: longer forms before those they begin with.
const std::array<BuiltIn, 6> kBuiltIns = {{
    {"(\\d{4})-(\\d{2})-(\\d{2})[T ]" KELS_CLOCK "(Z|[+-]\\d{2}(?::?\\d{2})?)?", iso, false,
     kDigits},
    {"(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) " KELS_MONTH " +(\\d{1,2}) " KELS_CLOCK " (\\d{4})", weekday,
     false, "MTWFS"},
    {KELS_MONTH " +(\\d{1,2}) " KELS_CLOCK, syslog, false, "JFMASOND"},
    {"(\\d+\\.\\d+) +<? *\\d+\\.\\d+>?", kernel, true, kDigits},
    {"(\\d+\\.\\d+)", kernel, true, kDigits},
    {KELS_CLOCK, timeOfDay, false, kDigits},
}};

}  // namespace

struct TimePrefix::Form {
  const BuiltIn* builtIn;
  boost::regex body;  // the time text alone
};

namespace {

const std::vector<TimePrefix::Form>& forms() {
  static const std::vector<TimePrefix::Form> all = [] {
    std::vector<TimePrefix::Form> made;
    for (const BuiltIn& b : kBuiltIns) made.push_back({&b, boost::regex(b.body)});
    return made;
  }();
  return all;
}

// Every built-in prefix: each form in brackets, then bare (followed by a blank).
const std::vector<TimePrefix>& builtInPrefixes() {
  static const std::vector<TimePrefix> all = [] {
    std::vector<TimePrefix> made;
    for (const TimePrefix::Form& form : forms()) {
      const std::string body = form.builtIn->body;
      made.emplace_back(&form, boost::regex("\\[ *(" + body + ") *\\][ \\t]*"), "[");
      if (!form.builtIn->bracketsOnly) {
        made.emplace_back(&form, boost::regex("(" + body + ")[ \\t]+"), form.builtIn->leads);
      }
    }
    return made;
  }();
  return all;
}

}  // namespace

std::shared_ptr<const TimePrefix> TimePrefix::custom(const std::string& expression) {
  return std::make_shared<const TimePrefix>(nullptr, boost::regex(expression));
}

bool TimePrefix::strip(std::string_view& line, TimeStamp& stamp) const {
  if (!leads.empty() && (line.empty() || leads.find(line.front()) == std::string::npos)) {
    return false;
  }
  Match m;
  if (!boost::regex_search(line.data(), line.data() + line.size(), m, expression,
                           boost::match_continuous)) {
    return false;
  }
  if (form != nullptr) {
    stamp.text.assign(m[1].first, m[1].second);
    stamp.seconds = form->builtIn->seconds(m, 2);
    stamp.daily = form->builtIn->seconds == timeOfDay;
  } else {
    const auto& named = m["time"];
    const auto& time = named.matched ? named : m[0];
    const char* first = time.first;
    const char* last = time.second;
    while (first != last && (*first == ' ' || *first == '\t')) ++first;
    while (last != first && (last[-1] == ' ' || last[-1] == '\t')) --last;
    stamp.text.assign(first, last);
    stamp.seconds = secondsOf(stamp.text, &stamp.daily);
  }
  line.remove_prefix(static_cast<std::size_t>(m.length(0)));
  return true;
}

std::optional<double> TimePrefix::secondsOf(std::string_view timeText, bool* daily) {
  Match m;
  for (const Form& form : forms()) {
    if (boost::regex_match(timeText.data(), timeText.data() + timeText.size(), m, form.body)) {
      if (daily != nullptr) *daily = form.builtIn->seconds == timeOfDay;
      return form.builtIn->seconds(m, 1);
    }
  }
  return std::nullopt;
}

PrefixDetector::PrefixDetector(const PrefixSetting& setting)
    : keep(setting.custom),
      linesLeft(setting.mode == PrefixSetting::Mode::Detect ? kLinesToLook : 0) {
  if (setting.mode == PrefixSetting::Mode::Custom) found = keep.get();
}

void PrefixDetector::look(std::string_view text) {
  while (linesLeft > 0 && found == nullptr && !text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const bool first = linesLeft == kLinesToLook;
    --linesLeft;
    const TimePrefix* form = nullptr;
    TimeStamp unused;
    for (const TimePrefix& prefix : builtInPrefixes()) {
      std::string_view rest = line;
      if (prefix.strip(rest, unused)) {
        form = &prefix;
        break;
      }
    }
    if (form != nullptr && (candidate == nullptr || candidate == form)) {
      candidate = form;
      ++stamped;
    } else if (!first) {  // the first line may be a banner
      ++unstamped;
    }
    if (stamped > unstamped) found = candidate;
  }
}

}  // namespace bootrom_classify
