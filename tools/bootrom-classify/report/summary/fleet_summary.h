// The fleet summary: what a set of captures from many service visits and engines says,
// made from each capture's CaptureSummary. It keeps the captures by name and derives
// every table from them, so that a summary of a set equals the merge of summaries of any
// partition of it (merge by add(), in any order), and tables come out in one order
// whatever the order of the inputs.
//
// A capture whose read ended in trouble (damaged or cut-off compressed data, text that is
// not well formed, memory running out, a stop in the middle of a file) is not known to be
// sound: it is kept apart, by name with its content and its trouble, and none of its
// sessions, files, codes or days reach a table or a total. A summary cut short (a stop,
// memory) says so and names the inputs it did not read.
//
//   FleetSummary fleet;
//   if (const CaptureSummary* other = fleet.add(std::move(capture))) ...same name, other bytes...
//   for (const FileRow& row : fleet.fileRows()) ...   // worst first
//   return summaryExitStatus(fleet);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture_summary.h"
#include "session_period.h"

namespace bootrom_classify {

// An input that could not be opened or read at its start: not a capture.
struct UnreadableInput {
  std::string name;
  std::string message;
  bool operator<(const UnreadableInput& other) const;
  bool operator==(const UnreadableInput& other) const;
};

// Why a summary was cut short, as its forms say it (FleetSummary::cutShort).
inline constexpr const char* kCutByStop = "the run was stopped";
inline constexpr const char* kCutByMemory = "memory ran out";

struct FileRow {
  std::string path;
  UploadStats stats;
  std::uint64_t captures = 0;  // captures that uploaded it
};

struct CodeRow {
  std::string code;
  CodeStats stats;
  std::uint64_t captures = 0;  // captures in which it appears, in a session or not
};

struct DayRow {
  std::string day;
  DayStats stats;
};

struct SummaryTotals {
  std::uint64_t captures = 0;
  std::uint64_t sessions = 0;
  std::array<std::uint64_t, 4> sessionsByVerdict{};  // indexed by Verdict
  std::uint64_t lastNotSucceeded = 0;                // captures whose last session did not succeed
  std::uint64_t withoutSession = 0;                  // captures with no download session
  std::uint64_t lines = 0;
  std::uint64_t records = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t damaged = 0;   // captures whose read ended in trouble, not in `captures`
  std::uint64_t notRead = 0;   // inputs that a summary cut short did not read
  std::uint64_t problems = 0;  // trouble met in captures that were read
  std::uint64_t unnamedFiles = 0;
  std::uint64_t unnamedErrorCodes = 0;
};

class FleetSummary {
 public:
  // Adds a capture; one of the same name and content that is here already is counted once.
  // A capture with problems is kept among the damaged ones, with only its name, content and
  // problems. Returns the capture here of that name when it differs (other bytes, made with
  // other settings, read with trouble once and not the other time): nothing is added then.
  const CaptureSummary* add(CaptureSummary&& capture);
  void addUnreadable(UnreadableInput input);
  // The summary was cut short for `why` ("the run was stopped"), and `name` not read.
  void cutShort(const std::string& why);
  void addNotRead(const std::string& name);

  // The captures read without trouble, and those whose read ended in trouble.
  const std::map<std::string, CaptureSummary>& captures() const { return byName; }
  const std::map<std::string, CaptureSummary>& damaged() const { return damagedByName; }
  const std::vector<UnreadableInput>& unreadable() const { return cannotRead; }
  // Why the summary was cut short, each once in order; empty when it is complete.
  const std::vector<std::string>& cutShortBy() const { return cuts; }
  bool complete() const { return cuts.empty(); }
  const std::vector<std::string>& notRead() const { return unread; }
  // --since, --until: the summary is of the sessions that began in the period; what the
  // period left out is counted here (periodShare).
  void choosePeriod(const SessionPeriod& period) { chosenPeriod = period; }
  void leftOutOfPeriod(const PeriodCounts& left) { periodLeft += left; }
  const std::optional<SessionPeriod>& period() const { return chosenPeriod; }
  const PeriodCounts& periodLeftOut() const { return periodLeft; }

  SummaryTotals totals() const;
  // Worst first: by the last session's verdict (failed, incomplete, in progress, no
  // session, succeeded), then more failed sessions, then name.
  std::vector<const CaptureSummary*> captureRows() const;
  // Worst first: more uploads failed, then cut off, then retried, then path.
  std::vector<FileRow> fileRows() const;
  // Worst first: more failed sessions, then sessions, then captures, then code.
  std::vector<CodeRow> codeRows() const;
  // In date order.
  std::vector<DayRow> dayRows() const;

 private:
  std::map<std::string, CaptureSummary> byName;
  std::map<std::string, CaptureSummary> damagedByName;
  std::vector<UnreadableInput> cannotRead;  // sorted, each once
  std::vector<std::string> cuts;            // sorted, each once
  std::vector<std::string> unread;          // sorted, each once
  std::optional<SessionPeriod> chosenPeriod;
  PeriodCounts periodLeft;
};

// The exit status a summary gives, with the download report's codes (report_exit.h): 2
// when an input could not be read, had trouble or was left unread, else the worst last
// session decides.
int summaryExitStatus(const FleetSummary& fleet);

// The order of a capture's state, worst first (failed 0 ... succeeded 4; no session 3).
int stateRank(const std::optional<Verdict>& last);

}  // namespace bootrom_classify
