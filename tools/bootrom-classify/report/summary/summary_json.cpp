#include "summary_json.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "bounded_json.h"
#include "checked_count.h"
#include "enum_names.h"
#include "escaped_name.h"
#include "fleet_summary.h"
#include "period.h"

namespace bootrom_classify {

namespace {

// Where a value is in the document, as a message names it: captures[3].files[0].uploads.
class Place {
 public:
  explicit Place(std::string text) : text(std::move(text)) {}
  Place operator/(std::string_view key) const { return Place(text + "." + std::string(key)); }
  Place operator[](std::size_t index) const {
    return Place(text + "[" + std::to_string(index) + "]");
  }
  [[noreturn]] void refuse(const std::string& rule) const {
    throw SummaryFormatError(text + ": " + rule);
  }

 private:
  std::string text;
};

// A value and its place.
struct Member {
  const Json& value;
  Place place;
};

// A value as a message names it, never more than a line.
std::string shownValue(const Json& value) {
  if (value.is_string()) return quotedExcerpt(value.get_ref<const std::string&>());
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return value.dump();  // a number, true, false or null
}

// The members of one object: each of its keys one of `known`, each taken by its name.
// A key added to the format is added to the `known` of its object and read there.
class Fields {
 public:
  Fields(const Json& object, Place place, std::initializer_list<std::string_view> known)
      : object(object), place(std::move(place)) {
    if (!object.is_object()) this->place.refuse("not an object");
    for (const auto& [key, value] : object.items()) {
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        this->place.refuse("no key " + quotedExcerpt(key) + " in this format");
      }
    }
  }
  // A member the format requires.
  Member operator[](const char* key) const {
    const auto found = object.find(key);
    if (found == object.end()) place.refuse("no \"" + std::string(key) + "\"");
    return {*found, place / key};
  }
  bool has(const char* key) const { return object.contains(key); }

 private:
  const Json& object;
  Place place;
};

std::uint64_t countFrom(const Member& at) {
  const Json& value = at.value;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;  // -0
  at.place.refuse(shownValue(value) + " is not a count (a whole number, 0 or more)");
}

const std::string& textFrom(const Member& at) {
  if (!at.value.is_string()) at.place.refuse(shownValue(at.value) + " is not a text");
  return at.value.get_ref<const std::string&>();
}

// An input's name as the writer escaped it (bytes that are not UTF-8 kept apart).
std::string nameFrom(const Member& at) {
  const std::string& text = textFrom(at);
  std::optional<std::string> name = unescapedName(text);
  if (!name) at.place.refuse(quotedExcerpt(text) + " is a name with a broken escape");
  return std::move(*name);
}

std::string textOrNullFrom(const Member& at) {
  return at.value.is_null() ? std::string() : textFrom(at);
}

const Json& arrayFrom(const Member& at) {
  if (!at.value.is_array()) at.place.refuse("not an array");
  return at.value;
}

Verdict verdictFrom(const Member& at) {
  const std::string& name = textFrom(at);
  for (const Verdict v : kVerdicts) {
    if (name == verdictName(v)) return v;
  }
  at.place.refuse(quotedExcerpt(name) + " is not a verdict");
}

bool isDay(const std::string& text) {
  static constexpr char kForm[] = "0000-00-00";
  if (text.size() != sizeof kForm - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return false;
  }
  return true;
}

std::uint32_t crcFrom(const Member& at) {
  const std::string& text = textFrom(at);
  const bool hex = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
  if (!hex) at.place.refuse(quotedExcerpt(text) + " is not eight hexadecimal digits (0-9, a-f)");
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// A whole number that a Value holds, of at least `least`.
template <typename Value>
std::optional<Value> wholeFrom(const Json& value, Value least) {
  std::optional<Value> whole;
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (std::is_unsigned_v<Value> || n <= static_cast<std::uint64_t>(INT64_MAX))
      whole = static_cast<Value>(n);
  } else if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (std::is_signed_v<Value> || n >= 0) whole = static_cast<Value>(n);
  }
  if (whole && *whole < least) whole.reset();
  return whole;
}

// [value, count] pairs, values rising from `least`, each count 1 or more.
template <typename Value>
Histogram<Value> histogramFrom(const Member& at, Value least) {
  Histogram<Value> out;
  const Json& pairs = arrayFrom(at);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Place place = at.place[i];
    const Json& pair = pairs[i];
    if (!pair.is_array() || pair.size() != 2) place.refuse("not a [value, count] pair");
    const std::optional<Value> value = wholeFrom(pair[0], least);
    if (!value) {
      place.refuse(shownValue(pair[0]) + " is not a whole number of at least " +
                   std::to_string(least));
    }
    if (!out.empty() && *value <= out.rbegin()->first) place.refuse("values not in rising order");
    const std::uint64_t count = countFrom({pair[1], place[1]});
    if (count == 0) place.refuse("a count of 0");
    out.emplace(*value, count);
  }
  return out;
}

template <typename Stats>
Stats& onceIn(std::map<std::string, Stats>& table, const std::string& key, const Place& place) {
  const auto [at, added] = table.try_emplace(key);
  if (!added) place.refuse(quotedExcerpt(key) + " is there twice");
  return at->second;
}

void fileFrom(const Json& in, const Place& place, CaptureSummary& capture) {
  const Fields f(in, place,
                 {"path", "uploads", "attempts", "first_try", "after_retry", "failed", "cut_off",
                  "tries_of_successes", "durations_ms"});
  UploadStats& s = onceIn(capture.files, textFrom(f["path"]), place / "path");
  s.uploads = countFrom(f["uploads"]);
  s.attempts = countFrom(f["attempts"]);
  s.firstTry = countFrom(f["first_try"]);
  s.afterRetry = countFrom(f["after_retry"]);
  s.failed = countFrom(f["failed"]);
  s.cutOff = countFrom(f["cut_off"]);
  s.triesOfSuccesses = histogramFrom<std::uint64_t>(f["tries_of_successes"], 1);
  s.durationsMs = histogramFrom<std::int64_t>(f["durations_ms"], 0);

  // Each upload ends one way; each success is in the tries, each timed one in the durations.
  std::uint64_t ended = s.firstTry;
  for (const std::uint64_t n : {s.afterRetry, s.failed, s.cutOff}) addCount(ended, n);
  if (ended != s.uploads) place.refuse("first_try + after_retry + failed + cut_off is not uploads");
  if (s.attempts < s.uploads) place.refuse("fewer attempts than uploads");
  std::uint64_t tried = 0, retried = 0;
  for (const auto& [tries, n] : s.triesOfSuccesses) {
    addCount(tried, countProduct(tries, n));
    if (tries > 1) addCount(retried, n);
  }
  const auto once = s.triesOfSuccesses.find(1);
  if ((once == s.triesOfSuccesses.end() ? 0 : once->second) != s.firstTry ||
      retried != s.afterRetry)
    place.refuse("tries_of_successes does not hold first_try and after_retry");
  if (tried > s.attempts) place.refuse("tries_of_successes holds more attempts than attempts");
  if (histogramCount(s.durationsMs) > s.succeeded())
    place.refuse("durations_ms holds more than the successes");
}

void codeFrom(const Json& in, const Place& place, CaptureSummary& capture) {
  const Fields f(in, place, {"code", "sessions", "failed_sessions", "outside_sessions"});
  CodeStats& s = onceIn(capture.codes, textFrom(f["code"]), place / "code");
  s.sessions = countFrom(f["sessions"]);
  s.failedSessions = countFrom(f["failed_sessions"]);
  s.outside = countFrom(f["outside_sessions"]);
  if (s.sessions > capture.verdicts.size()) place.refuse("more sessions than its capture's");
  if (s.failedSessions > s.sessions || s.failedSessions > capture.sessionsWith(Verdict::Failed))
    place.refuse("more failed sessions than sessions, or than its capture's failed sessions");
}

void dayFrom(const Json& in, const Place& place, CaptureSummary& capture) {
  const Fields f(in, place, {"day", "sessions", "succeeded"});
  const std::string& day = textFrom(f["day"]);
  if (!isDay(day)) (place / "day").refuse(quotedExcerpt(day) + " is not a day (YYYY-MM-DD)");
  DayStats& s = onceIn(capture.days, day, place / "day");
  s.sessions = countFrom(f["sessions"]);
  s.succeeded = countFrom(f["succeeded"]);
  if (s.succeeded > s.sessions) place.refuse("more succeeded than sessions");
}

void fileDayFrom(const Json& in, const Place& place, CaptureSummary& capture) {
  const Fields f(in, place, {"day", "path", "uploads", "failed"});
  const std::string& day = textFrom(f["day"]);
  if (!isDay(day)) (place / "day").refuse(quotedExcerpt(day) + " is not a day (YYYY-MM-DD)");
  const std::string& path = textFrom(f["path"]);
  const auto [at, added] = capture.byDay.files.try_emplace({day, path});
  if (!added) place.refuse("the day and path are there twice");
  FileDayStats& s = at->second;
  s.uploads = countFrom(f["uploads"]);
  s.failed = countFrom(f["failed"]);
  if (s.uploads == 0 || s.failed > s.uploads)
    place.refuse("no uploads, or more failed than uploads");
}

void codeDayFrom(const Json& in, const Place& place, CaptureSummary& capture) {
  const Fields f(in, place, {"day", "code", "sessions"});
  const std::string& day = textFrom(f["day"]);
  if (!isDay(day)) (place / "day").refuse(quotedExcerpt(day) + " is not a day (YYYY-MM-DD)");
  const auto [at, added] = capture.byDay.codes.try_emplace({day, textFrom(f["code"])});
  if (!added) place.refuse("the day and code are there twice");
  at->second = countFrom(f["sessions"]);
  if (at->second == 0) place.refuse("a count of 0");
}

// Epoch seconds of a dated stamp: of a four-digit year, beside a time.
std::optional<double> epochFrom(const Member& at, const std::string& time) {
  if (at.value.is_null()) return std::nullopt;
  if (!at.value.is_number() || time.empty() || dayTextOf(at.value.get<double>()).empty())
    at.place.refuse(shownValue(at.value) + " is not the epoch seconds of a dated time beside it");
  return at.value.get<double>();
}

// The days of its files and codes within its days, files and codes.
void checkDayTables(const CaptureSummary& capture, const Place& place) {
  std::map<std::string, FileDayStats> byPath;
  for (const auto& [key, stats] : capture.byDay.files) {
    const auto file = capture.files.find(key.second);
    if (capture.days.count(key.first) == 0 || file == capture.files.end())
      (place / "files_by_day").refuse("a day or path that its days or files do not hold");
    FileDayStats& sum = byPath[key.second];
    addCount(sum.uploads, stats.uploads);
    addCount(sum.failed, stats.failed);
    if (sum.uploads > file->second.uploads || sum.failed > file->second.failed)
      (place / "files_by_day").refuse("more uploads, or failures, than its files hold");
  }
  std::map<std::string, std::uint64_t> byCode;
  for (const auto& [key, sessions] : capture.byDay.codes) {
    const auto day = capture.days.find(key.first);
    const auto code = capture.codes.find(key.second);
    if (day == capture.days.end() || code == capture.codes.end())
      (place / "codes_by_day").refuse("a day or code that its days or error codes do not hold");
    std::uint64_t& sum = byCode[key.second];
    addCount(sum, sessions);
    if (sessions > day->second.sessions || sum > code->second.sessions)
      (place / "codes_by_day").refuse("more sessions than its days, or its error codes, hold");
  }
}

// What only the whole capture can show: its sessions as its verdicts say, its tables
// within them.
void checkCapture(const CaptureSummary& capture, const Fields& f, const Place& place) {
  if (countFrom(f["sessions"]) != capture.verdicts.size())
    place.refuse("sessions is not the number of verdicts");
  const Json& last = f["last_verdict"].value;
  if (capture.last() ? last.is_null() || verdictFrom(f["last_verdict"]) != *capture.last()
                     : !last.is_null()) {
    place.refuse("last_verdict is not the last of verdicts");
  }
  std::vector<std::string> failedFiles;
  for (const auto& [path, stats] : capture.files) {
    if (stats.failed > 0) failedFiles.push_back(path);
  }
  const Json& listed = arrayFrom(f["failed_files"]);
  bool same = listed.size() == failedFiles.size();
  for (std::size_t i = 0; same && i < listed.size(); ++i) {
    same = textFrom({listed[i], place / "failed_files"}) == failedFiles[i];
  }
  if (!same) place.refuse("failed_files are not the files with failed uploads, by path");
  std::uint64_t sessions = 0, succeeded = 0;
  for (const auto& [day, stats] : capture.days) {
    addCount(sessions, stats.sessions);
    addCount(succeeded, stats.succeeded);
  }
  if (sessions > capture.verdicts.size() || succeeded > capture.sessionsWith(Verdict::Succeeded))
    place.refuse("its days hold more sessions, or successes, than its verdicts");
}

CaptureSummary checkedCaptureFrom(const Json& in, const Place& place);

// A capture's engine and its latest dated session, which come together or not at all;
// that session is one of the capture's.
void engineFrom(const Fields& f, const Place& place, CaptureSummary& capture) {
  if (f.has("engine") != f.has("latest_dated"))
    place.refuse("engine and latest_dated come together");
  if (!f.has("engine")) return;
  capture.engine = textFrom(f["engine"]);
  const Member latest = f["latest_dated"];
  if (latest.value.is_null()) return;
  const Fields l(latest.value, latest.place, {"start_ms", "verdict"});
  const Member start = l["start_ms"];
  const std::optional<std::int64_t> ms = wholeFrom<std::int64_t>(start.value, INT64_MIN);
  if (!ms) start.place.refuse(shownValue(start.value) + " is not a whole number of milliseconds");
  const Verdict verdict = verdictFrom(l["verdict"]);
  if (capture.sessionsWith(verdict) == 0)
    latest.place.refuse("its verdict is none of its capture's sessions'");
  capture.latestDated = DatedVerdict{*ms, verdict};
}

// A capture's name and content.
CaptureSummary identityFrom(const Fields& f, const Place& place) {
  CaptureSummary capture;
  capture.name = nameFrom(f["name"]);
  const Fields content(f["content"].value, place / "content", {"bytes", "crc32"});
  capture.content.bytes = countFrom(content["bytes"]);
  capture.content.crc32 = crcFrom(content["crc32"]);
  return capture;
}

std::vector<std::string> textsFrom(const Member& at) {
  std::vector<std::string> texts;
  const Json& items = arrayFrom(at);
  for (std::size_t i = 0; i < items.size(); ++i) texts.push_back(textFrom({items[i], at.place[i]}));
  return texts;
}

// A capture whose read ended in trouble: only who it is and what went wrong count.
CaptureSummary damagedFrom(const Json& in, const Place& place) {
  const Fields f(in, place, {"name", "content", "problems", "engine"});
  CaptureSummary capture = identityFrom(f, place);
  capture.problems = textsFrom(f["problems"]);
  if (f.has("engine")) capture.engine = textFrom(f["engine"]);
  if (capture.problems.empty()) place.refuse("a damaged capture without its problem");
  return capture;
}

CaptureSummary captureFrom(const Json& in, const Place& place) {
  try {
    return checkedCaptureFrom(in, place);
  } catch (const CountOverflow& e) {
    place.refuse(e.what());
  }
}

CaptureSummary checkedCaptureFrom(const Json& in, const Place& place) {
  const Fields f(in, place,
                 {"name",
                  "content",
                  "lines",
                  "records",
                  "sessions",
                  "last_verdict",
                  "verdicts",
                  "first_time",
                  "last_time",
                  "failed_files",
                  "problems",
                  "unnamed_files",
                  "unnamed_error_codes",
                  "files",
                  "error_codes",
                  "days",
                  "first_epoch",
                  "last_epoch",
                  "files_by_day",
                  "codes_by_day",
                  "engine",
                  "latest_dated"});
  // Keys that every summary has had since its tables by day: without them it is older.
  for (const char* key : {"first_epoch", "last_epoch", "files_by_day", "codes_by_day"}) {
    if (!f.has(key)) {
      place.refuse("no \"" + std::string(key) +
                   "\": written by an older bootrom-classify; summarise its captures again");
    }
  }
  CaptureSummary capture = identityFrom(f, place);
  // Older summaries kept a capture with trouble among the others; its tables are not sound.
  capture.problems = textsFrom(f["problems"]);
  if (!capture.problems.empty()) return capture;
  capture.lines = countFrom(f["lines"]);
  capture.records = countFrom(f["records"]);
  const Json& verdicts = arrayFrom(f["verdicts"]);
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    capture.verdicts.push_back(verdictFrom({verdicts[i], place / "verdicts"}));
  }
  capture.firstTime = textOrNullFrom(f["first_time"]);
  capture.lastTime = textOrNullFrom(f["last_time"]);
  capture.firstEpoch = epochFrom(f["first_epoch"], capture.firstTime);
  capture.lastEpoch = epochFrom(f["last_epoch"], capture.lastTime);
  capture.unnamedFiles = countFrom(f["unnamed_files"]);
  capture.unnamedErrorCodes = countFrom(f["unnamed_error_codes"]);
  const auto each = [&](const char* key, void (*read)(const Json&, const Place&, CaptureSummary&)) {
    const Json& rows = arrayFrom(f[key]);
    for (std::size_t i = 0; i < rows.size(); ++i) read(rows[i], (place / key)[i], capture);
  };
  each("files", fileFrom);
  each("error_codes", codeFrom);
  each("days", dayFrom);
  each("files_by_day", fileDayFrom);
  each("codes_by_day", codeDayFrom);
  checkCapture(capture, f, place);
  engineFrom(f, place, capture);
  checkDayTables(capture, place);
  return capture;
}

UnreadableInput unreadableFrom(const Json& in, const Place& place) {
  const Fields f(in, place, {"name", "message"});
  return {nameFrom(f["name"]), textFrom(f["message"])};
}

// The keys of the document; the tables and totals at its top are derived from
// `captures` and not read back, but must be of their kind when they are there.
constexpr const char* kSummaryKey = "summary";
const std::vector<std::string> kStreamed = {"captures", "damaged", "unreadable", "not_read"};

void checkTopMember(const std::string& key, const Json& value) {
  const Place place(key);
  if (key == kSummaryKey) {
    if (!value.is_number_integer() || value.get<std::int64_t>() != kSummaryFormat)
      place.refuse(shownValue(value) + " is not " + std::to_string(kSummaryFormat) +
                   ": not a summary of this tool in this format");
  } else if (key == "exit_status") {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 5)
      place.refuse(shownValue(value) + " is not an exit status (0 to 5)");
  } else if (key == "totals" || key == "baseline") {
    if (!value.is_object()) place.refuse("not an object");
  } else if (key == "files" || key == "error_codes" || key == "days" || key == "files_by_day" ||
             key == "engines" ||
             std::find(kStreamed.begin(), kStreamed.end(), key) != kStreamed.end()) {
    if (!value.is_array()) place.refuse("not an array");
  } else if (key == "period") {
    place.refuse(
        "a summary of a period (--since, --until) is not merged: summarise that period of the "
        "captures or the database");
  } else if (key == "complete") {
    if (!value.is_boolean()) place.refuse(shownValue(value) + " is not true or false");
  } else if (key == "cut_short") {
    for (const std::string& why : textsFrom({value, place})) {
      if (why != kCutByStop && why != kCutByMemory)
        place.refuse(quotedExcerpt(why) + " is not a reason this tool cuts a summary short");
    }
  } else {
    Place("the summary").refuse("no key " + quotedExcerpt(key) + " in this format");
  }
}

}  // namespace

SummaryPart readSummaryJson(std::string_view text) {
  SummaryPart part;
  bool format = false, captures = false, unreadable = false;
  std::optional<bool> complete;
  try {
    readBoundedJson(text, kStreamed, [&](const JsonMember& member, Json&& value) {
      const Place place(member.key);
      if (!member.index) {
        checkTopMember(member.key, value);
        format = format || member.key == kSummaryKey;
        captures = captures || member.key == "captures";
        unreadable = unreadable || member.key == "unreadable";
        if (member.key == "complete") complete = value.get<bool>();
        if (member.key == "cut_short") part.cutShort = value.get<std::vector<std::string>>();
      } else if (member.key == "captures") {
        part.captures.push_back(captureFrom(value, place[*member.index]));
      } else if (member.key == "damaged") {
        part.captures.push_back(damagedFrom(value, place[*member.index]));
      } else if (member.key == "not_read") {
        part.notRead.push_back(nameFrom({value, place[*member.index]}));
      } else {
        part.unreadable.push_back(unreadableFrom(value, place[*member.index]));
      }
    });
  } catch (const BoundedJsonError& e) {
    throw SummaryFormatError(e.what());
  } catch (const CountOverflow& e) {
    throw SummaryFormatError(e.what());
  }
  if (!format) {
    throw SummaryFormatError(
        "not a summary of this tool (no \"summary\": " + std::to_string(kSummaryFormat) + ")");
  }
  if (!captures || !unreadable) {
    throw SummaryFormatError(std::string("no \"") + (captures ? "unreadable" : "captures") + "\"");
  }
  // Summaries that say what they could not count have both or neither (older ones, and
  // partial ones made by callers, have neither).
  if (complete.value_or(true) != part.cutShort.empty()) {
    throw SummaryFormatError("\"complete\" and \"cut_short\" disagree");
  }
  return part;
}

}  // namespace bootrom_classify
