// What one capture (one input of a run) comes to in the fleet summary: its sessions'
// verdicts in order, its first and last times, and its share of the tables of firmware
// files, error codes and days. It is the unit that summaries merge by: the summary of any
// set of captures is made from their CaptureSummary alone (fleet_summary.h), so a
// capture's entry is the same whichever run or part summarised it.
//
//   CaptureSummary capture;
//   capture.name = "visit-12.log";
//   for (each session, in order) capture.addSession(session);
//   capture.addOutside(report.strayEvents(), report.unlistedStrayEvents());
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "day_table.h"
#include "session.h"
#include "session_row.h"
#include "upload_stats.h"

namespace bootrom_classify {

// Which bytes a capture held, so that one met in two parts is counted once: its size and
// the CRC-32 of its bytes as read (before decompression).
struct ContentId {
  std::uint64_t bytes = 0;
  std::uint32_t crc32 = 0;
  bool operator==(const ContentId& other) const {
    return bytes == other.bytes && crc32 == other.crc32;
  }
  bool operator!=(const ContentId& other) const { return !(*this == other); }
};

struct CodeStats {
  std::uint64_t sessions = 0;        // sessions in which it appears
  std::uint64_t failedSessions = 0;  // of those, the sessions that failed
  std::uint64_t outside = 0;         // times it appears outside every session
  CodeStats& operator+=(const CodeStats& other);
  bool operator==(const CodeStats& other) const;
};

struct DayStats {
  std::uint64_t sessions = 0;   // sessions that began that day (UTC)
  std::uint64_t succeeded = 0;  // of those, the ones that succeeded
  DayStats& operator+=(const DayStats& other);
  bool operator==(const DayStats& other) const;
};

// A session known by when it began (a dated start) and how it ended.
struct DatedVerdict {
  std::int64_t startMs = 0;  // UTC milliseconds since 1970
  Verdict verdict = Verdict::InProgress;
  bool operator==(const DatedVerdict& other) const {
    return startMs == other.startMs && verdict == other.verdict;
  }
};

struct CaptureSummary {
  std::string name;  // as the run names the input, byte for byte (JSON: escaped_name.h)
  ContentId content;
  std::uint64_t lines = 0;
  std::uint64_t records = 0;
  std::vector<Verdict> verdicts;  // of its sessions, in order
  std::string firstTime;          // of its first session that has one, as written; or empty
  std::string lastTime;           // of its last session's end that has one
  // Beside each: UTC epoch seconds, when that stamp carries a date.
  std::optional<double> firstEpoch;
  std::optional<double> lastEpoch;
  std::map<std::string, UploadStats> files;  // by path as the boot ROM names the file
  std::map<std::string, CodeStats> codes;    // by the number after "E"
  std::map<std::string, DayStats> days;      // "2026-12-22"
  DayTables byDay;                           // its uploads and codes by day
  // Past what the report keeps of one session in detail: files that ended ok and error
  // codes, counted but not named.
  std::uint64_t unnamedFiles = 0;
  std::uint64_t unnamedErrorCodes = 0;
  std::vector<std::string> problems;  // the run's trouble with this input, as worded
  // The engine it came from (--engine, from its path); empty: not known.
  std::optional<std::string> engine;
  // Of its sessions with a dated start, the one that began last (the later of equal
  // starts): what an engine's latest state is taken from.
  std::optional<DatedVerdict> latestDated;
  // Its sessions and the error codes outside them, row by row, kept only for the fleet's
  // database (keepSessionRows): not part of the summary, nor of its comparisons.
  bool keepSessionRows = false;
  std::vector<SessionRow> sessionRows;
  std::vector<SessionCodeRow> outsideCodeRows;

  void addSession(const Session& session);
  // Error codes outside every session (before the first banner).
  void addOutside(const std::vector<Event>& events, const EventCounts& unlisted);

  // The verdict of its last session: did the download in the end work? Empty: no session.
  std::optional<Verdict> last() const;
  std::uint64_t sessionsWith(Verdict verdict) const;
  bool operator==(const CaptureSummary& other) const;
};

// Every count of the capture added up (throws CountOverflow past 2^64 - 1). A merge keeps
// the total of all its captures within 64 bits, so that no sum of its tables can wrap.
std::uint64_t countTotal(const CaptureSummary& capture);

// `text` with each byte that is not part of well-formed UTF-8 as U+FFFD, as the JSON
// summary writes it: every text of the model but the names of inputs is kept so, so that a
// summary read back from its JSON is the one that was written.
std::string wellFormedUtf8(std::string_view text);

// The UTC day of a point whose time carries a date ("2026-12-22"), else empty. A time of
// day, a kernel time or a syslog time (no year) carries none.
std::optional<std::string> dayOf(const Point& point);
// The UTC milliseconds of a point whose time carries a date, else empty; of epoch seconds
// (empty when no moment could be that far out).
std::optional<std::int64_t> datedMillis(const Point& point);
std::optional<std::int64_t> epochMillis(double seconds);

}  // namespace bootrom_classify
