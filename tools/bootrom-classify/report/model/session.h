// What one download session is made of, as DownloadReport builds it and every form of
// the report reads it: its places in the capture (Point), its files (FileEntry) and their
// attempts (Attempt), its error codes and other events (Event), how it ended and its
// verdict.
//
//   for (const FileEntry& file : session.files) ... file.outcome() ... file.tries() ...
//   for (const Event& event : session.events) ... event.kind ... event.at.line ...
//
// Past the limits of detail_limits.h, what is not listed is counted: a file's `unlisted`
// attempts, a session's unlistedFiles and unlistedEvents. The enumerations' names are in
// enum_names.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "parsed_message.h"
#include "time_stamp.h"

namespace bootrom_classify {

// Where something happened: the line number, and the time when the line carried one.
struct Point {
  std::uint64_t line = 0;
  std::string time;                   // as the capture wrote it; empty without a time stamp
  std::optional<double> seconds;      // see TimeStamp::seconds
  TimeScale scale = TimeScale::None;  // see TimeStamp::scale

  void set(std::uint64_t atLine, const TimeStamp* stamp);
};

// The place of `line`, with the time of `time` when it is not null.
Point pointAt(std::uint64_t line, const TimeStamp* time);

// The enumerations below are named from tables in declaration order (enum_names.h).
enum class Outcome { Ok, Failed, Incomplete };

struct Attempt {
  Point start;                     // the line that opened it
  Point end;                       // its last line so far
  int percent = -1;                // the last "NN%" of its progress lines; -1: none seen
  std::string lastText;            // the text of its last progress line
  std::uint64_t lastTextLine = 0;  // and its line; 0: none
  // Its last flagged line (a record with the succeeded or the failed flag).
  std::uint64_t flaggedLine = 0;  // 0: none
  bool succeeded = false;
  bool failed = false;

  Outcome outcome() const;
};

enum class FileKind {
  Upload,       // announced by an upload line
  Bootrom,      // the boot ROM itself
  Unannounced,  // only progress lines: a file the boot ROM writes on its own
};

// The path of the boot ROM's own file, and the progress tag of its writing.
inline constexpr std::string_view kBootromTag = "BOOTROM";

// A file's name without its directory, the tag its progress lines carry: what follows the
// last '/' or '\' (an upload path may be written either way: "C:\fw\main.bin").
std::string_view fileNameOf(std::string_view path);
// Whether `path` names a directory, by either separator.
bool hasDirectory(std::string_view path);

// Its moves may throw as its members' may (a small_vector past its inline room allocates);
// nothing relies on them not throwing.
struct FileEntry {   // NOLINT(bugprone-exception-escape)
  std::string path;  // as announced; the progress tag for an unannounced file
  FileKind kind = FileKind::Upload;
  // Never empty; most files are written at the first attempt, which is kept inline. Past
  // kDetailedAttempts, the attempts before the last are counted in `unlisted` instead.
  boost::container::small_vector<Attempt, 1> attempts;
  std::size_t unlisted = 0;  // attempts not in `attempts`, all before the last

  Outcome outcome() const { return attempts.back().outcome(); }
  std::size_t tries() const { return attempts.size() + unlisted; }
  std::size_t retried() const { return tries() - 1; }
};

enum class EventKind {
  ErrorCode,
  Reboot,
  ResetKeyRequest,
  PowerSwitchRequest,
  DeepSleepEnter,
  DeepSleepLeave,
  PortGone,  // the serial port went away and was waited for (--reconnect)
};
inline constexpr std::size_t kEventKinds = 7;
// A count for each kind, indexed by EventKind.
using EventCounts = std::array<std::size_t, kEventKinds>;

// A time that the input was away (PortGone), by the wall clock of the run: the capture has
// no lines of it, so its times are not the capture's.
struct Absence {
  std::string went;   // UTC, ISO 8601 with milliseconds ("2026-12-25T06:53:05.120Z")
  std::string until;  // when it was back, or when the run stopped waiting
  double seconds = 0;
  bool back = true;  // false: the run ended while it was waited for
  // The session's last record before it (its place on a chart of the capture's times);
  // empty outside sessions.
  std::optional<Point> after;
};

struct Event {
  EventKind kind;
  Point at;            // PortGone: the line its next byte has, with no time
  std::string code;    // ErrorCode: the number after "E"
  std::string detail;  // ErrorCode: the number after it
  std::shared_ptr<const Absence> absence = nullptr;  // PortGone only
};

enum class Verdict { Succeeded, Failed, Incomplete, InProgress };
// Every verdict, in declaration order (the order of enum_names.h's table).
inline constexpr Verdict kVerdicts[] = {Verdict::Succeeded, Verdict::Failed, Verdict::Incomplete,
                                        Verdict::InProgress};

enum class SessionEnd { Open, NextSession, EndOfInput };

struct Session {
  std::size_t input = 0;        // index into DownloadReport::inputs()
  std::size_t number = 1;       // 1, 2, ... within its input
  std::optional<Point> banner;  // the first download-mode banner; empty: before the capture
  std::optional<Point> shell;   // the download-shell banner
  Point start;                  // its first record (an error code before the banner, too)
  Point end;                    // its last record
  // Every record carried a time in seconds on the scale of the start's (stamps of one
  // kind): only then do its times make durations.
  bool timed = true;
  std::vector<FileEntry> files;  // in the order they first appeared
  // Files that ended ok past the first kDetailedFiles (the latest kRecentFiles aside), not
  // in `files`: how many, and their attempts.
  std::size_t unlistedFiles = 0;
  std::size_t unlistedAttempts = 0;
  std::vector<Event> events;  // error codes, reboot and sleep events, in line order
  // Events past the first kDetailedEvents, not in `events`: how many of each kind.
  EventCounts unlistedEvents{};
  SessionEnd ended = SessionEnd::Open;
  Verdict verdict = Verdict::InProgress;
  // What the boot ROM did last, for a live view: the type of the last record and the file
  // it concerned (-1: none).
  zib::telvik::quon::MessageType lastType = zib::telvik::quon::MessageType_Other;
  int lastFile = -1;

  // From the times when every record had one of the same scale, else empty (unknown: use
  // the line span); never negative.
  std::optional<double> durationSeconds() const;
  // Seconds from the session's start to `point`, from their time stamps; empty unless both
  // have a figure on the same scale. A time of day alone (no date) that is more than half a day
  // before the start's is the next day's: a download that runs past midnight keeps its duration.
  std::optional<double> secondsFromStart(const Point& point) const;
  std::uint64_t lineSpan() const { return end.line - start.line + 1; }
  std::size_t fileCount() const { return files.size() + unlistedFiles; }
};

// Of events counted but not listed (indexed by EventKind): how many error codes, and how
// many other events.
std::size_t unlistedErrorCodes(const EventCounts& unlisted);
std::size_t unlistedOtherEvents(const EventCounts& unlisted);

// Whether `type` is a download-mode banner (either kind).
bool isBanner(zib::telvik::quon::MessageType type);

}  // namespace bootrom_classify
