// DownloadReport turns the classifier's records of a console capture into download
// sessions: which files the boot ROM wrote, how often each was tried, how each ended,
// the error codes and the reboot and sleep events, and a verdict per session.
//
//   DownloadReport report;
//   report.beginInput("console.log");          // optional; names the sessions' input
//   for (each record, in input order) report.add(line, timeOrNull, record);
//   report.finish();                           // the input has ended
//   for (const Session& s : report.sessions()) ... s.verdict ...
//
// A long capture's sessions may be built on several threads: see ReportPiece, which
// add(ReportPiece&&) takes in input order. A report that is written at its end need not
// keep the sessions that have ended: with a SessionOutlet, each is made into its text
// when it ends, the text goes to a temporary file (SessionSpill), and only a small
// summary of it is kept (EndedSession).
//
// Several inputs: call beginInput before each; it ends the previous input as finish()
// does, and every session remembers the input it came from. The model may be read at any
// time between records (the live view does); until finish(), the last session's verdict
// is Failed or InProgress.
//
// Rules, in the order a person checks them by hand:
// - A session begins at a download-mode banner (either kind) and ends at the next
//   session's banner or at the end of its input. A banner of the other kind that follows
//   a session's banner before anything else happened is part of the same session.
//   Error codes just before a banner (nothing but error codes since the previous other
//   record) belong to the session they precede. A download record (shell, boot-ROM write,
//   upload, progress) before any banner opens a session whose banner the capture lacks.
// - An upload line starts an attempt of its path; another upload of the same path is a
//   retry. A progress line belongs to the latest file whose path ends in its tag; with no
//   such file it is a file of its own (written with no upload line). An upload-failure
//   line fails the current attempt of its path. The boot-ROM write line starts an attempt
//   of the file "BOOTROM".
// - An attempt's outcome is its last flagged line's: ok when it succeeded (also when the
//   same line reports a failure too), failed when it failed, incomplete with no flagged
//   line. A file's outcome is its last attempt's.
// - Verdict: failed when a file ended failed; else incomplete when a file ended incomplete
//   or the session wrote no file; else succeeded.
// - What is kept in detail (so that a session of millions of files or error codes takes
//   bounded memory): every file that has not ended ok, the first kDetailedFiles files and
//   the latest kRecentFiles; the others, which ended ok, are counted (unlistedFiles) and
//   remembered by the hashes of their path and tag alone, so that a line about one later
//   finds it: a retry or a failure brings it back in detail, as a file of one attempt so
//   far (its earlier ones counted). Of a file's attempts, the first kDetailedAttempts and
//   the last; of events, the first kDetailedEvents of a session (and outside sessions),
//   the rest counted by kind. The verdicts are those of every line.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "file_index.h"
#include "hash_set.h"
#include "parsed_message.h"
#include "record_view.h"
#include "session_spill.h"
#include "time_stamp.h"

namespace bootrom_classify {

class ReportPiece;

// Where something happened: the line number, and the time when the line carried one.
struct Point {
  std::uint64_t line = 0;
  std::string time;               // as the capture wrote it; empty without a time stamp
  std::optional<double> seconds;  // see TimeStamp::seconds
  bool daily = false;             // see TimeStamp::daily

  void set(std::uint64_t atLine, const TimeStamp* stamp);
};

// The enumerations below are named from tables in declaration order (outcomeName, ...).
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

// How much of a session the model keeps in detail; the rest is counted (see the rules).
inline constexpr std::size_t kDetailedAttempts = 100;  // of a file: the first ones and the last
inline constexpr std::size_t kDetailedFiles = 1000;    // of a session, besides those not ok
inline constexpr std::size_t kRecentFiles = 64;        // the latest files, always in detail
inline constexpr std::size_t kDetailedEvents = 1000;   // of a session, and outside sessions

struct FileEntry {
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
};

struct Event {
  EventKind kind;
  Point at;
  std::string code;    // ErrorCode: the number after "E"
  std::string detail;  // ErrorCode: the number after it
};

enum class Verdict { Succeeded, Failed, Incomplete, InProgress };

enum class SessionEnd { Open, NextSession, EndOfInput };

struct Session {
  std::size_t input = 0;         // index into DownloadReport::inputs()
  std::size_t number = 1;        // 1, 2, ... within its input
  std::optional<Point> banner;   // the first download-mode banner; empty: before the capture
  std::optional<Point> shell;    // the download-shell banner
  Point start;                   // its first record (an error code before the banner, too)
  Point end;                     // its last record
  bool timed = true;             // every record carried a time in seconds
  std::vector<FileEntry> files;  // in the order they first appeared
  // Files that ended ok past the first kDetailedFiles (the latest kRecentFiles aside), not
  // in `files`: how many, and their attempts.
  std::size_t unlistedFiles = 0;
  std::size_t unlistedAttempts = 0;
  std::vector<Event> events;  // error codes, reboot and sleep events, in line order
  // Events past the first kDetailedEvents, not in `events`: how many of each kind.
  std::array<std::size_t, 6> unlistedEvents{};
  SessionEnd ended = SessionEnd::Open;
  Verdict verdict = Verdict::InProgress;
  // What the boot ROM did last, for a live view: the type of the last record and the file
  // it concerned (-1: none).
  zib::telvik::quon::MessageType lastType = zib::telvik::quon::MessageType_Other;
  int lastFile = -1;

  // From the times when every record had one, else empty (use the line span); never
  // negative.
  std::optional<double> durationSeconds() const;
  // Seconds from the session's start to `point`, from their time stamps; empty unless both
  // have a figure. A time of day alone (no date) that is more than half a day before the
  // start's is the next day's: a download that runs past midnight keeps its duration.
  std::optional<double> secondsFromStart(const Point& point) const;
  std::uint64_t lineSpan() const { return end.line - start.line + 1; }
  std::size_t fileCount() const { return files.size() + unlistedFiles; }
};

// Of events counted but not listed (indexed by EventKind): how many error codes, and how
// many other events.
std::size_t unlistedErrorCodes(const std::array<std::size_t, 6>& unlisted);
std::size_t unlistedOtherEvents(const std::array<std::size_t, 6>& unlisted);

// The text of a session that does not depend on where it is in the report (its input,
// its number, the sessions before it), which a piece may make on its own thread.
using SessionRenderer = std::function<std::string(const Session&)>;

// What a report that writes its sessions as they end (see SessionOutlet) keeps of one:
// its place, its verdict, and where its texts are in the report's spill.
struct EndedSession {
  std::size_t input = 0;   // index into DownloadReport::inputs()
  std::size_t number = 1;  // within its input
  Verdict verdict = Verdict::InProgress;
  bool detailed = true;  // `text` was made (the page draws only some sessions in full)
  SpillExtent text;      // the form's text of it, after what its place gives
  SpillExtent row;       // the page's row for it in the table of sessions
};

// How one form of the report writes a session when it ends, so that the report keeps
// only an EndedSession of it: the text goes to the report's SessionSpill, and the form's
// writer puts the session's place (title, number, anchor) before it at the end.
class SessionOutlet {
 public:
  virtual ~SessionOutlet() = default;
  // For the pieces of a report (on any thread): the text of a session that needs nothing
  // of its place; empty: pieces keep their sessions and take() makes their text.
  virtual SessionRenderer anywhere() const = 0;
  // On the report's thread, in session order, once the session's place is final: spills
  // the texts of `session`, or `made` when a piece made the text already (session null),
  // and sets `ended`'s extents.
  virtual void take(const Session* session, std::string&& made, EndedSession& ended,
                    SessionSpill& spill) = 0;
};

// An outlet whose text of a session is all that is spilled, made by a renderer from
// `renderers` (called once for each piece, and once for the report's own thread: a
// renderer may reuse its buffers).
std::shared_ptr<SessionOutlet> renderingOutlet(std::function<SessionRenderer()> renderers);

// Trouble of the run that every form of the report shows beside the verdict: an input
// that could not be opened or read, a line skipped, broken text, memory run out.
struct ReportProblem {
  std::optional<std::size_t> input;  // index into DownloadReport::inputs(); empty: the run's
  std::uint64_t line = 0;            // 0: not of one line
  std::string message;               // as the tool words it, without its name
};

// How many sessions there are by verdict, the open one with its verdict so far.
struct VerdictCounts {
  std::size_t sessions = 0;
  std::array<std::size_t, 4> byVerdict{};  // indexed by Verdict

  std::size_t of(Verdict verdict) const { return byVerdict[static_cast<std::size_t>(verdict)]; }
  void add(Verdict verdict);
  VerdictCounts& operator+=(const VerdictCounts& other);
};

// What one input came to. Its state, the answer to "is the engine all right now", is the
// verdict of its last session; the earlier ones are told beside it.
struct InputOutcome {
  VerdictCounts sessions;       // the open session with its verdict so far
  std::optional<Verdict> last;  // empty: no download session
  std::size_t problems = 0;     // of the run's problems, those of this input
};

class DownloadReport {
 public:
  DownloadReport() = default;
  // Sessions that end go to `outlet` and are not kept: sessions() then holds the open
  // session alone, endedSessions() the rest, in order, their texts in spill().
  explicit DownloadReport(std::shared_ptr<SessionOutlet> outlet);
  // For a piece: sessions that end are made into their text by `render` (when it is not
  // empty) and the report they join spills it.
  explicit DownloadReport(SessionRenderer render);
  DownloadReport(DownloadReport&&) = default;
  DownloadReport& operator=(DownloadReport&&) = default;

  // Starts an input; ends the previous one as finish() does. Without it, records belong to
  // one unnamed input.
  void beginInput(std::string name);
  // One record, in input order; `time` is the stamp of its line, or null.
  void add(std::uint64_t line, const TimeStamp* time,
           const zib::telvik::quon::ParsedMessage& record);
  void add(std::uint64_t line, const TimeStamp* time, const zib::telvik::quon::RecordView& record);
  // The records of a piece, as if each had been added here in turn.
  void add(ReportPiece&& piece);
  // The current input has ended: its last session gets its final verdict.
  void finish();

  const std::vector<std::string>& inputs() const { return inputNames; }
  // Of the input `input` (an index into inputs()), its open session included.
  InputOutcome inputOutcome(std::size_t input) const;
  // Trouble of the run, in the order it was met.
  void addProblem(ReportProblem problem);
  // Memory ran out: the report holds what was made before (every entry whole), and each
  // form says that it is cut short.
  void markIncomplete();
  bool complete() const { return whole; }
  const std::vector<ReportProblem>& problems() const { return troubles; }
  const std::vector<Session>& sessions() const { return allSessions; }
  const std::vector<EndedSession>& endedSessions() const { return ended; }
  // The texts of endedSessions(); null without an outlet. Writing the report reads it.
  SessionSpill* spill() const { return spilled.get(); }
  // Every session, ended or kept, in order: how many, and the verdict of the i-th.
  std::size_t sessionCount() const { return ended.size() + allSessions.size(); }
  Verdict sessionVerdict(std::size_t i) const {
    return i < ended.size() ? ended[i].verdict : allSessions[i - ended.size()].verdict;
  }
  // Of every session, kept or ended.
  VerdictCounts verdictCounts() const;
  // Records of any kind fed in, and those that fell outside every session (events before
  // the first banner); the error codes among the latter are kept in strayEvents().
  std::uint64_t records() const { return recordCount; }
  std::uint64_t recordsOutsideSessions() const { return outsideCount; }
  const std::vector<Event>& strayEvents() const { return strays; }
  // Events outside sessions past kDetailedEvents, by kind.
  const std::array<std::size_t, 6>& unlistedStrayEvents() const { return straysUnlisted; }

 private:
  using Record = zib::telvik::quon::RecordView;
  void ensureInput();
  void openSession(std::uint64_t line, const TimeStamp* time);
  // Takes over the sessions of `later`, which was fed the records from a banner that
  // opened a session whatever came before it, and first the error codes just before that
  // banner (which were fed here as well); they follow the sessions here.
  void append(DownloadReport&& later);
  // Ends the open session, if any, for a banner: the error codes that it ends with, or that
  // wait before any session, are returned for the new session.
  struct Carried {
    std::vector<Event> errors;
    std::size_t unlisted = 0;  // error codes after those, counted but not listed
  };
  Carried errorsBeforeBanner();
  static void prependErrors(Session& session, Carried&& carried);
  void pendingToStrays();
  void addStray(Event&& event);
  void closeSession(SessionEnd how);
  bool continuesBanner(zib::telvik::quon::MessageType type) const;
  int fileByPath(std::string_view path, FileKind kind, std::uint64_t line, const TimeStamp* time);
  int newFile(std::string_view path, FileKind kind, std::uint64_t line, const TimeStamp* time);
  void newAttempt(FileEntry& file, std::uint64_t line, const TimeStamp* time);
  void flag(Attempt& attempt, std::uint64_t line, const Record& record);
  void progress(std::string_view tag, const Record& record, std::uint64_t line,
                const TimeStamp* time);
  Session* current() { return building.open ? &allSessions.back() : nullptr; }
  // The current session's files by path and by tag (the indexes read the names from the
  // files).
  int fileWithPath(std::string_view path) const;
  int fileWithTag(std::string_view tag) const;
  void indexPath(int file);
  void indexTag(int file);
  void foldFiles();
  // The file that a line about a file no longer in detail is about, back in detail.
  int revive(std::string_view path, FileKind kind, std::uint64_t line, const TimeStamp* time);
  static void addEvent(Session& session, Event&& event);

  void endSession(Session& session);
  std::shared_ptr<SessionOutlet> outlet;  // null: sessions are kept, or made by `render`
  std::unique_ptr<SessionSpill> spilled;  // with an outlet
  SessionRenderer render;                 // of a piece; empty: sessions are kept
  // A piece's ended sessions as `render` made them, for the report that takes the piece.
  std::vector<std::pair<EndedSession, std::string>> made;
  std::vector<std::string> inputNames;
  std::vector<InputOutcome> inputsEnded;  // of each input, its ended sessions
  std::vector<ReportProblem> troubles;
  std::vector<Session> allSessions;
  std::vector<EndedSession> ended;
  VerdictCounts endedCounts;  // of the sessions that ended, kept or not
  std::vector<Event> strays;
  std::array<std::size_t, 6> straysUnlisted{};
  std::uint64_t recordCount = 0;
  std::uint64_t outsideCount = 0;
  bool whole = true;

  // The session being built, and how to find its files: what append() takes over.
  struct Building {
    bool open = false;
    FileIndex byPath;          // upload path -> file
    FileIndex byTag;           // progress tag -> latest file with that last component
    int failedFiles = 0;       // its files whose last attempt failed
    unsigned bannerTypes = 0;  // bit per banner type seen while nothing else happened
    bool onlyBanners = false;  // since its banner, only banners and error codes
    // Error codes at the end of what was read, waiting for the banner they may precede:
    // from this index of its events on (before any session they wait in `pending`).
    bool errorsTrailing = false;
    std::size_t trailingErrors = 0;
    std::size_t trailingUnlisted = 0;  // of them, those counted in unlistedEvents
    Point beforeTrailing;              // the session's end before those error codes
    // Files no longer in detail: the hashes of their paths, and of the tags whose latest
    // file is one of them; foldFiles() runs when `files` reaches foldAt.
    HashSet unlistedPaths;
    HashSet unlistedTags;
    std::size_t foldAt = kDetailedFiles + kDetailedFiles;
  } building;
  std::vector<Event> pending;  // error codes before any session
  std::size_t pendingUnlisted = 0;
};

// Whether `type` is a download-mode banner (either kind).
bool isBanner(zib::telvik::quon::MessageType type);

// Names as the text, JSON and HTML reports write them ("ok", "failed", ...).
const char* outcomeName(Outcome outcome);
const char* verdictName(Verdict verdict);
const char* fileKindName(FileKind kind);
const char* eventKindName(EventKind kind);
// How a person reads an event ("error code E1203,7", "reboot", "deep sleep in").
std::string describeEvent(const Event& event);

// The first whole percentage "NN%" in `text` (0 to 100), or -1. A number that is only the
// end of another ("12.5%", "-5%", "12345%") is no progress: the text shows as written.
int percentIn(std::string_view text);

}  // namespace bootrom_classify
