// The six forms' readers, the calendar arithmetic they share and the table that picks
// the forms a line can begin with: one concept (reading a built-in stamp) in one unit of
// about 350 lines, since the readers share the Cursor and the table holds the readers.
#include "stamp_forms.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "utc_time.h"

namespace bootrom_classify {

namespace {

using Seconds = std::optional<double>;

bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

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

// Reads a time stamp from its first byte on. A read that fails consumes nothing.
class Cursor {
 public:
  Cursor(const char* first, const char* last) : p(first), end(last) {}
  const char* at() const { return p; }
  bool atEnd() const { return p == end; }

  bool take(char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
  }
  bool takeOneOf(std::string_view set) {
    if (p == end || set.find(*p) == std::string_view::npos) return false;
    ++p;
    return true;
  }
  void skip(std::string_view set) {
    while (p != end && set.find(*p) != std::string_view::npos) ++p;
  }
  // Exactly `count` digits.
  bool number(int count, int& value) {
    if (end - p < count) return false;
    int read = 0;
    for (int i = 0; i < count; ++i) {
      if (!isDigit(p[i])) return false;
      read = read * 10 + (p[i] - '0');
    }
    p += count;
    value = read;
    return true;
  }
  // One or two digits.
  bool dayOfMonth(int& value) {
    if (!number(1, value)) return false;
    int second;
    if (number(1, second)) value = value * 10 + second;
    return true;
  }
  // Digits, a point, digits: "12.345678".
  bool secondsSinceStart() {
    const char* from = p;
    if (!digits() || !take('.') || !digits()) {
      p = from;
      return false;
    }
    return true;
  }
  // One of the three-letter names in `names`, numbered from 1, and the blank after it
  // (looked at first: most lines that start with a capital letter fail there).
  bool nameAndBlank(std::string_view names, int& number) {
    if (end - p < 4 || p[3] != ' ') return false;
    for (std::size_t at = 0; at < names.size(); at += 3) {
      if (names.compare(at, 3, p, 3) == 0) {
        p += 4;
        number = static_cast<int>(at / 3) + 1;
        return true;
      }
    }
    return false;
  }

 private:
  bool digits() {
    const char* from = p;
    while (p != end && isDigit(*p)) ++p;
    return p != from;
  }

  const char* p;
  const char* end;
};

constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::string_view kWeekdays = "MonTueWedThuFriSatSun";

// "10:00:01", "10:00:01.123" or "10:00:01,123".
struct Clock {
  int hour = 0;
  int minute = 0;
  double second = 0;
};

bool readClock(Cursor& c, Clock& clock) {
  int wholeSecond;
  if (!c.number(2, clock.hour) || !c.take(':') || !c.number(2, clock.minute) || !c.take(':')) {
    return false;
  }
  const char* second = c.at();
  if (!c.number(2, wholeSecond)) return false;
  Cursor fraction = c;
  int digit;
  if (fraction.takeOneOf(".,") && fraction.number(1, digit)) {
    fraction.skip("0123456789");
    c = fraction;
  }
  clock.second = decimal(second, c.at());
  return true;
}

// Seconds since the epoch (UTC); empty when a field is out of its range.
Seconds wallClock(int year, int mon, int day, const Clock& clock) {
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || clock.hour > 23 || clock.minute > 59 ||
      clock.second >= 61) {
    return std::nullopt;
  }
  return static_cast<double>(
             daysFromCivil(year, static_cast<unsigned>(mon), static_cast<unsigned>(day))) *
             86400 +
         clock.hour * 3600 + clock.minute * 60 + clock.second;
}

// Each form's text, read from the cursor on (as far as the form goes, no further); sets
// the seconds. False when the text is not of the form.

// "2026-12-22T10:00:01.123Z", "2026-12-22 10:00:01,123", "2026-12-22T10:00:01+01:00".
bool iso(Cursor& c, Seconds& seconds) {
  int year, mon, day;
  Clock clock;
  if (!c.number(4, year) || !c.take('-') || !c.number(2, mon) || !c.take('-') ||
      !c.number(2, day) || !c.takeOneOf("T ") || !readClock(c, clock)) {
    return false;
  }
  seconds = wallClock(year, mon, day, clock);
  Cursor zone = c;
  int hours, minutes = 0;
  if (c.take('Z')) return true;
  const bool east = zone.take('+');
  if (!(east || zone.take('-')) || !zone.number(2, hours)) return true;
  Cursor inZone = zone;
  inZone.take(':');
  if (inZone.number(2, minutes)) zone = inZone;
  c = zone;
  if (seconds) *seconds -= (east ? 1 : -1) * (hours * 3600 + minutes * 60);
  return true;
}

// "Tue Dec 22 10:00:01.123 2026".
bool weekday(Cursor& c, Seconds& seconds) {
  int ignored, mon, day, year;
  Clock clock;
  if (!c.nameAndBlank(kWeekdays, ignored) || !c.nameAndBlank(kMonths, mon)) return false;
  c.skip(" ");
  if (!c.dayOfMonth(day) || !c.take(' ') || !readClock(c, clock) || !c.take(' ') ||
      !c.number(4, year)) {
    return false;
  }
  seconds = wallClock(year, mon, day, clock);
  return true;
}

// "Dec 22 10:00:01": no year is written; 1970 stands in, so that differences stay
// durations.
bool syslog(Cursor& c, Seconds& seconds) {
  int mon, day;
  Clock clock;
  if (!c.nameAndBlank(kMonths, mon)) return false;
  c.skip(" ");
  if (!c.dayOfMonth(day) || !c.take(' ') || !readClock(c, clock)) return false;
  seconds = wallClock(1970, mon, day, clock);
  return true;
}

// "12.345678 0.000100" or "12.345678 <0.000100>": seconds since start and the delta.
bool kernelDelta(Cursor& c, Seconds& seconds) {
  const char* first = c.at();
  if (!c.secondsSinceStart()) return false;
  const char* last = c.at();
  if (!c.take(' ')) return false;
  c.skip(" ");
  c.take('<');
  c.skip(" ");
  if (!c.secondsSinceStart()) return false;
  c.take('>');
  seconds = decimal(first, last);
  return true;
}

// "12.345678": seconds since start.
bool kernel(Cursor& c, Seconds& seconds) {
  const char* first = c.at();
  if (!c.secondsSinceStart()) return false;
  seconds = decimal(first, c.at());
  return true;
}

// "10:00:01.123": seconds since midnight.
bool timeOfDay(Cursor& c, Seconds& seconds) {
  Clock clock;
  if (!readClock(c, clock)) return false;
  seconds = wallClock(1970, 1, 1, clock);
  return true;
}

struct BuiltIn {
  bool (*read)(Cursor&, Seconds&);
  bool bracketsOnly;
  const char* leads;  // the bytes the form can start with
  TimeScale scale;    // what its seconds count from
  // A byte that the form has at a fixed place (0 for none), looked at before the form is
  // read: most lines that begin with one of the leads fail there.
  std::size_t markAt;
  char mark;
};

constexpr const char* kDigits = "0123456789";

// No two forms can both be read from the start of one text (they differ in their first
// characters or in what follows the first number), so their order changes nothing.
const std::array<BuiltIn, 6> kBuiltIns = {{
    {iso, false, kDigits, TimeScale::Dated, 4, '-'},
    {weekday, false, "MTWFS", TimeScale::Dated, 3, ' '},
    {syslog, false, "JFMASOND", TimeScale::YearUnknown, 3, ' '},
    {kernelDelta, true, kDigits, TimeScale::SinceStart, 0, '\0'},
    {kernel, true, kDigits, TimeScale::SinceStart, 0, '\0'},
    {timeOfDay, false, kDigits, TimeScale::TimeOfDay, 2, ':'},
}};

// One built-in form in brackets ("[", blanks, the form, blanks, "]", then any blanks or
// tabs), or bare (the form, then at least one blank or tab).
struct FormPrefix {
  const BuiltIn* form;
  bool bracketed;

  // `stamp` null: the stamp is only taken off, its time not kept.
  bool strip(std::string_view& line, TimeStamp* stamp) const {
    if (!bracketed && form->markAt != 0 &&
        (line.size() <= form->markAt || line[form->markAt] != form->mark)) {
      return false;
    }
    Cursor c(line.data(), line.data() + line.size());
    if (bracketed) {
      if (!c.take('[')) return false;
      c.skip(" ");
    }
    const char* first = c.at();
    Seconds seconds;
    if (!form->read(c, seconds)) return false;
    const char* last = c.at();
    if (bracketed) {
      c.skip(" ");
      if (!c.take(']')) return false;
    } else if (!c.takeOneOf(" \t")) {
      return false;
    }
    c.skip(" \t");
    if (stamp != nullptr) {
      stamp->text.assign(first, last);
      stamp->seconds = seconds;
      stamp->scale = seconds ? form->scale : TimeScale::None;
    }
    line.remove_prefix(static_cast<std::size_t>(c.at() - line.data()));
    return true;
  }
};

// Every built-in prefix, and for each first byte of a line the prefixes that can begin
// with it, as bits: a line that no form can begin with costs one look-up.
struct FormPrefixes {
  std::vector<FormPrefix> all;
  std::array<std::uint32_t, 256> byFirstByte{};

  FormPrefixes() {
    for (const BuiltIn& form : kBuiltIns) {
      add(form, true, "[");
      if (!form.bracketsOnly) add(form, false, form.leads);
    }
  }
  void add(const BuiltIn& form, bool bracketed, const char* leads) {
    for (const char* lead = leads; *lead != '\0'; ++lead) {
      byFirstByte[static_cast<unsigned char>(*lead)] |= 1u << all.size();
    }
    all.push_back({&form, bracketed});
  }
};

const FormPrefixes& formPrefixes() {
  static const FormPrefixes prefixes;
  return prefixes;
}

}  // namespace

namespace {

// `last`: the form found last on this thread, tried first: the next line likely carries it
// too. A stamp behind a stamp has a `last` of its own, so that neither sends the other's
// look to the wrong form.
bool stripAnyForm(std::string_view& line, TimeStamp* stamp, std::size_t& last) {
  if (line.empty()) return false;
  const FormPrefixes& prefixes = formPrefixes();
  std::uint32_t candidates = prefixes.byFirstByte[static_cast<unsigned char>(line.front())];
  if ((candidates >> last & 1u) != 0) {
    if (prefixes.all[last].strip(line, stamp)) return true;
    candidates &= ~(1u << last);
  }
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto i = static_cast<std::size_t>(__builtin_ctz(candidates));
    if (prefixes.all[i].strip(line, stamp)) {
      last = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool stripBuiltInStamp(std::string_view& line, TimeStamp& stamp) {
  thread_local std::size_t last = 0;
  return stripAnyForm(line, &stamp, last);
}

bool skipBuiltInStamp(std::string_view& line) {
  thread_local std::size_t last = 0;
  return stripAnyForm(line, nullptr, last);
}

const std::uint32_t* builtInFirstBytes() { return formPrefixes().byFirstByte.data(); }

std::optional<double> secondsOfStamp(std::string_view timeText, TimeScale* scale) {
  for (const BuiltIn& form : kBuiltIns) {
    Cursor c(timeText.data(), timeText.data() + timeText.size());
    Seconds seconds;
    if (form.read(c, seconds) && c.atEnd()) {
      if (scale != nullptr) *scale = seconds ? form.scale : TimeScale::None;
      return seconds;
    }
  }
  return std::nullopt;
}

}  // namespace bootrom_classify
