#include "capture_summary.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "checked_count.h"
#include "period.h"

namespace bootrom_classify {

CodeStats& CodeStats::operator+=(const CodeStats& other) {
  sessions += other.sessions;
  failedSessions += other.failedSessions;
  outside += other.outside;
  return *this;
}

bool CodeStats::operator==(const CodeStats& other) const {
  return sessions == other.sessions && failedSessions == other.failedSessions &&
         outside == other.outside;
}

DayStats& DayStats::operator+=(const DayStats& other) {
  sessions += other.sessions;
  succeeded += other.succeeded;
  return *this;
}

bool DayStats::operator==(const DayStats& other) const {
  return sessions == other.sessions && succeeded == other.succeeded;
}

std::uint64_t countTotal(const CaptureSummary& capture) {
  std::uint64_t total = capture.lines;
  for (const std::uint64_t n : {capture.records, capture.unnamedFiles, capture.unnamedErrorCodes})
    addCount(total, n);
  for (const auto& [path, s] : capture.files) {
    for (const std::uint64_t n :
         {s.uploads, s.attempts, s.firstTry, s.afterRetry, s.failed, s.cutOff,
          histogramCount(s.triesOfSuccesses), histogramCount(s.durationsMs)}) {
      addCount(total, n);
    }
  }
  for (const auto& [code, s] : capture.codes) {
    for (const std::uint64_t n : {s.sessions, s.failedSessions, s.outside}) addCount(total, n);
  }
  for (const auto& [day, s] : capture.days) {
    addCount(total, s.sessions);
    addCount(total, s.succeeded);
  }
  for (const auto& [key, s] : capture.byDay.files) {
    addCount(total, s.uploads);
    addCount(total, s.failed);
  }
  for (const auto& [key, sessions] : capture.byDay.codes) addCount(total, sessions);
  return total;
}

std::string wellFormedUtf8(std::string_view text) {
  // Most texts are ASCII, which is well formed as it is.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  // By default dump() throws on ill-formed UTF-8; the replace handler writes U+FFFD instead, and
  // parsing removes the quotes and escapes that dump() added.
  const nlohmann::json value = std::string(text);
  return nlohmann::json::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

std::optional<std::string> dayOf(const Point& point) {
  // Only a stamp with its date and year has a day: not a syslog time (no year), a kernel
  // time (since boot, however long the uptime) or a time of day.
  if (!point.seconds || point.scale != TimeScale::Dated) return std::nullopt;
  std::string day = dayTextOf(*point.seconds);
  if (day.empty()) return std::nullopt;
  return day;
}

std::optional<std::int64_t> datedMillis(const Point& point) {
  if (!point.seconds || point.scale != TimeScale::Dated) return std::nullopt;
  return epochMillis(*point.seconds);
}

std::optional<std::int64_t> epochMillis(double seconds) {
  // Past some 292,000 years either way a stamp is no moment a boot ROM wrote.
  if (!(std::fabs(seconds) < 9.2e12)) return std::nullopt;
  return std::llround(seconds * 1000.0);
}

void CaptureSummary::addSession(const Session& session) {
  if (keepSessionRows) sessionRows.push_back(sessionRowOf(session));
  verdicts.push_back(session.verdict);
  if (firstTime.empty()) {
    firstTime = wellFormedUtf8(session.start.time);
    firstEpoch = rowTimeOf(session.start).epoch;
  }
  if (!session.end.time.empty()) {
    lastTime = wellFormedUtf8(session.end.time);
    lastEpoch = rowTimeOf(session.end).epoch;
  }
  byDay.addSession(session);
  for (const FileEntry& file : session.files) files[wellFormedUtf8(file.path)].add(file, session);
  unnamedFiles += session.unlistedFiles;
  const bool failed = session.verdict == Verdict::Failed;
  std::vector<const std::string*> seen;
  for (const Event& event : session.events) {
    if (event.kind != EventKind::ErrorCode) continue;
    if (std::find_if(seen.begin(), seen.end(),
                     [&](const std::string* code) { return *code == event.code; }) != seen.end()) {
      continue;
    }
    seen.push_back(&event.code);
    CodeStats& code = codes[wellFormedUtf8(event.code)];
    ++code.sessions;
    if (failed) ++code.failedSessions;
  }
  unnamedErrorCodes += unlistedErrorCodes(session.unlistedEvents);
  if (const std::optional<std::int64_t> ms = datedMillis(session.start)) {
    if (!latestDated || *ms >= latestDated->startMs) latestDated = {*ms, session.verdict};
  }
  if (const std::optional<std::string> day = dayOf(session.start)) {
    DayStats& stats = days[*day];
    ++stats.sessions;
    if (session.verdict == Verdict::Succeeded) ++stats.succeeded;
  }
}

void CaptureSummary::addOutside(const std::vector<Event>& events, const EventCounts& unlisted) {
  if (keepSessionRows) {
    for (SessionCodeRow& row : codeRowsOf(events)) outsideCodeRows.push_back(std::move(row));
  }
  for (const Event& event : events) {
    if (event.kind == EventKind::ErrorCode) ++codes[wellFormedUtf8(event.code)].outside;
  }
  unnamedErrorCodes += unlistedErrorCodes(unlisted);
}

std::optional<Verdict> CaptureSummary::last() const {
  if (verdicts.empty()) return std::nullopt;
  return verdicts.back();
}

std::uint64_t CaptureSummary::sessionsWith(Verdict verdict) const {
  return static_cast<std::uint64_t>(std::count(verdicts.begin(), verdicts.end(), verdict));
}

bool CaptureSummary::operator==(const CaptureSummary& other) const {
  return name == other.name && content == other.content && lines == other.lines &&
         records == other.records && verdicts == other.verdicts && firstTime == other.firstTime &&
         lastTime == other.lastTime && firstEpoch == other.firstEpoch &&
         lastEpoch == other.lastEpoch && byDay == other.byDay && files == other.files &&
         codes == other.codes && days == other.days && unnamedFiles == other.unnamedFiles &&
         unnamedErrorCodes == other.unnamedErrorCodes && problems == other.problems &&
         engine == other.engine && latestDated == other.latestDated;
}

}  // namespace bootrom_classify
