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
  // The body's first characters: 'd' a digit, 'a' a letter, any other character itself.
  // A cheap test that passes over most lines that are not of the form before the
  // expression runs.
  const char* shape;
};

constexpr const char* kDigits = "0123456789";

// Longer forms before those they begin with (no longer needed now that the shapes and
// what follows the time keep them apart, but it keeps the order that stamps were found in).
const std::array<BuiltIn, 6> kBuiltIns = {{
    {"(\\d{4})-(\\d{2})-(\\d{2})[T ]" KELS_CLOCK "(Z|[+-]\\d{2}(?::?\\d{2})?)?", iso, false,
     kDigits, "dddd-dd-dd"},
    {"(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) " KELS_MONTH " +(\\d{1,2}) " KELS_CLOCK " (\\d{4})", weekday,
     false, "MTWFS", "aaa aaa "},
    {KELS_MONTH " +(\\d{1,2}) " KELS_CLOCK, syslog, false, "JFMASOND", "aaa "},
    {"(\\d+\\.\\d+) +<? *\\d+\\.\\d+>?", kernel, true, kDigits, "d"},
    {"(\\d+\\.\\d+)", kernel, true, kDigits, "d"},
    {KELS_CLOCK, timeOfDay, false, kDigits, "dd:dd:dd"},
}};

bool hasShape(std::string_view text, const char* shape) {
  for (std::size_t i = 0; shape[i] != '\0'; ++i) {
    if (i == text.size()) return false;
    const unsigned c = static_cast<unsigned char>(text[i]);
    const bool fits = shape[i] == 'd'   ? c - '0' < 10u
                      : shape[i] == 'a' ? (c | 0x20u) - 'a' < 26u
                                        : c == static_cast<unsigned char>(shape[i]);
    if (!fits) return false;
  }
  return true;
}

struct Form {
  const BuiltIn* builtIn;
  boost::regex body;  // the time text alone
};

const std::vector<Form>& forms() {
  static const std::vector<Form> all = [] {
    std::vector<Form> made;
    for (const BuiltIn& b : kBuiltIns) made.push_back({&b, boost::regex(b.body)});
    return made;
  }();
  return all;
}

// One built-in form in brackets, or bare and followed by a blank.
struct FormPrefix {
  const Form* form;
  bool bracketed;
  boost::regex expression;

  bool strip(std::string_view& line, TimeStamp& stamp) const {
    std::string_view body = line;
    if (bracketed) {
      body.remove_prefix(1);  // the "[" that the line's first byte was found by
      while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    }
    Match m;
    if (!hasShape(body, form->builtIn->shape) ||
        !boost::regex_search(line.data(), line.data() + line.size(), m, expression,
                             boost::match_continuous)) {
      return false;
    }
    stamp.text.assign(m[1].first, m[1].second);
    stamp.seconds = form->builtIn->seconds(m, 2);
    stamp.daily = form->builtIn->seconds == timeOfDay;
    line.remove_prefix(static_cast<std::size_t>(m.length(0)));
    return true;
  }
};

// Every built-in prefix (each form in brackets, then bare), and for each first byte of a
// line the prefixes that can begin with it, as bits.
struct FormPrefixes {
  std::vector<FormPrefix> all;
  std::array<std::uint32_t, 256> byFirstByte{};

  FormPrefixes() {
    for (const Form& form : forms()) {
      add(form, true, "\\[ *(" + std::string(form.builtIn->body) + ") *\\][ \\t]*", "[");
      if (!form.builtIn->bracketsOnly) {
        add(form, false, "(" + std::string(form.builtIn->body) + ")[ \\t]+", form.builtIn->leads);
      }
    }
  }
  void add(const Form& form, bool bracketed, const std::string& expression, const char* leads) {
    for (const char* lead = leads; *lead != '\0'; ++lead) {
      byFirstByte[static_cast<unsigned char>(*lead)] |= 1u << all.size();
    }
    all.push_back({&form, bracketed, boost::regex(expression)});
  }
};

const FormPrefixes& formPrefixes() {
  static const FormPrefixes prefixes;
  return prefixes;
}

// At most one of the forms can match a line (they differ in their first characters or in
// what follows the first number), so the order in which they are tried changes only the
// time: the one that matched last on this thread first, as the next line is likely to
// carry the same.
bool stripBuiltIn(std::string_view& line, TimeStamp& stamp) {
  if (line.empty()) return false;
  const FormPrefixes& prefixes = formPrefixes();
  std::uint32_t candidates = prefixes.byFirstByte[static_cast<unsigned char>(line.front())];
  if (candidates == 0) return false;
  thread_local std::size_t last = 0;  // an index into prefixes.all
  if ((candidates >> last & 1u) != 0) {
    if (prefixes.all[last].strip(line, stamp)) return true;
    candidates &= ~(1u << last);
  }
  for (std::size_t i = 0; candidates >> i != 0; ++i) {
    if ((candidates >> i & 1u) != 0 && prefixes.all[i].strip(line, stamp)) {
      last = i;
      return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<const TimePrefix> TimePrefix::custom(const std::string& expression) {
  return std::make_shared<const TimePrefix>(boost::regex(expression));
}

const TimePrefix& TimePrefix::builtIn() {
  static const TimePrefix forms = [] {
    formPrefixes();  // compiled here, before threads share them
    TimePrefix made;
    made.builtInForms = true;
    return made;
  }();
  return forms;
}

bool TimePrefix::strip(std::string_view& line, TimeStamp& stamp) const {
  if (builtInForms) return stripBuiltIn(line, stamp);
  Match m;
  if (!boost::regex_search(line.data(), line.data() + line.size(), m, expression,
                           boost::match_continuous)) {
    return false;
  }
  const auto& named = m["time"];
  const auto& time = named.matched ? named : m[0];
  const char* first = time.first;
  const char* last = time.second;
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  while (last != first && (last[-1] == ' ' || last[-1] == '\t')) --last;
  stamp.text.assign(first, last);
  stamp.seconds = secondsOf(stamp.text, &stamp.daily);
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

}  // namespace bootrom_classify
