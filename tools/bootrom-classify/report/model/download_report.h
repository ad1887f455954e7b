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
// keep the sessions that have ended: with a SessionOutlet (session_outlet.h), each is
// made into its text when it ends, the text goes to a temporary file (SessionSpill), and
// only a small summary of it is kept (EndedSession). What a session is made of is in
// session.h, the bookkeeping of its files in session_files.h.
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
// - A time that the input was away (a serial port gone, --reconnect) is an event of the
//   session open then, which stays open: what comes after the gap goes on in it, and its
//   verdict is that of the whole download. Outside sessions it is an event of its own.
//   It counts as something that happened: error codes before it stay where they were.
// - On a live input nothing says that a download is over; a run that ends with it
//   (--until-verdict) asks downloadOver(). It is over when the current input's open session
//   has written a file and every file has ended (ok or failed), and after its last
//   download record (shell, write, upload, progress) came a reboot, a reboot request or a
//   deep-sleep line, or nothing new for the settle time (kDefaultSettle unless told). A
//   session with no file is not over: its download has not begun. A later download record
//   (a retry, the next file) makes it run again. A run ended by its time limit
//   (markTimeLimit, before finish) while the download was not over ends its session
//   incomplete, not succeeded (a failure stays failed): it might have gone on.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "detail_limits.h"
#include "input_outcome.h"
#include "parsed_message.h"
#include "record_view.h"
#include "session.h"
#include "session_files.h"
#include "session_outlet.h"
#include "session_spill.h"
#include "time_stamp.h"

namespace bootrom_classify {

class ReportPiece;

// How long nothing new ends a download whose files have all ended (see the rules above):
// long enough for the pause between one file's end and the next file's upload line.
inline constexpr std::chrono::seconds kDefaultSettle{5};

// A live run ended by its time limit (--timeout): the limit as given, and whether the
// download had its verdict by then (downloadOver); without one the report is cut short.
struct TimeLimitEnd {
  std::string limit;
  bool verdictReached = false;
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
  // The input was away before `line` (the line its next byte has), between the records
  // added so far and those that follow.
  void addAbsence(std::uint64_t line, Absence absence);
  // The input has gone away before `line` and is waited for, until addAbsence (for a live
  // view); the line, or empty.
  void beginAbsence(std::uint64_t line) { awayBefore = line; }
  std::optional<std::uint64_t> absentBefore() const { return awayBefore; }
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
  // The run ended at its time limit (before finish()); each form says so, and that the
  // report is cut short unless the download had its verdict by then.
  void markTimeLimit(TimeLimitEnd end) { timeLimit = std::move(end); }
  const std::optional<TimeLimitEnd>& endedByTimeLimit() const { return timeLimit; }
  // Whether the download of the current input is over: see the rules above. `settled`:
  // nothing new came for the settle time. Cheap unless a closing line came or `settled`.
  bool downloadOver(bool settled) const;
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
  const EventCounts& unlistedStrayEvents() const { return straysUnlisted; }

 private:
  using Record = zib::telvik::quon::RecordView;
  void ensureInput();
  // The parts of add(): each of the first three says whether the record goes on into the
  // current session, which addToSession then updates for it.
  void addBanner(zib::telvik::quon::MessageType type, std::uint64_t line, const TimeStamp* time);
  bool addErrorCode(const Record& record, std::uint64_t line, const TimeStamp* time);
  bool enterSession(zib::telvik::quon::MessageType type, std::uint64_t line, const TimeStamp* time);
  void addToSession(Session& session, const Record& record, std::uint64_t line,
                    const TimeStamp* time);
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
  Session* current() { return building.open ? &allSessions.back() : nullptr; }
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
  EventCounts straysUnlisted{};
  std::uint64_t recordCount = 0;
  std::uint64_t outsideCount = 0;
  std::optional<std::uint64_t> awayBefore;  // see beginAbsence
  bool whole = true;
  std::optional<TimeLimitEnd> timeLimit;

  // The session being built, and how to find its files: what append() takes over.
  struct Building {
    bool open = false;
    SessionFiles files;
    unsigned bannerTypes = 0;  // bit per banner type seen while nothing else happened
    bool onlyBanners = false;  // since its banner, only banners and error codes
    // Error codes at the end of what was read, waiting for the banner they may precede:
    // from this index of its events on (before any session they wait in `pending`).
    bool errorsTrailing = false;
    std::size_t trailingErrors = 0;
    std::size_t trailingUnlisted = 0;  // of them, those counted in unlistedEvents
    Point beforeTrailing;              // the session's end before those error codes
    // A reboot, reboot-request or deep-sleep line came after its last download record.
    bool closingLine = false;
  } building;
  std::vector<Event> pending;  // error codes before any session
  std::size_t pendingUnlisted = 0;
};

}  // namespace bootrom_classify
