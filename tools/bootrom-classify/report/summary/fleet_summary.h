// The fleet summary: what a set of captures from many service visits and engines says,
// made from each capture's CaptureSummary. It keeps the captures by name and derives
// every table from them, so that a summary of a set equals the merge of summaries of any
// partition of it (merge by add(), in any order), and tables come out in one order
// whatever the order of the inputs.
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

namespace bootrom_classify {

// An input that could not be opened or read at its start: not a capture.
struct UnreadableInput {
  std::string name;
  std::string message;
  bool operator<(const UnreadableInput& other) const;
  bool operator==(const UnreadableInput& other) const;
};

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
  std::uint64_t problems = 0;  // trouble met in captures that were read
  std::uint64_t unnamedFiles = 0;
  std::uint64_t unnamedErrorCodes = 0;
};

class FleetSummary {
 public:
  // Adds a capture; one of the same name and content that is here already is counted once.
  // Returns the capture here of that name when it differs (other bytes, or made with other
  // settings): nothing is added then.
  const CaptureSummary* add(CaptureSummary&& capture);
  void addUnreadable(UnreadableInput input);

  const std::map<std::string, CaptureSummary>& captures() const { return byName; }
  const std::vector<UnreadableInput>& unreadable() const { return cannotRead; }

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
  std::vector<UnreadableInput> cannotRead;  // sorted, each once
};

// The exit status a summary gives, with the download report's codes (report_exit.h): 2
// when an input could not be read or had trouble, else the worst last session decides.
int summaryExitStatus(const FleetSummary& fleet);

// The order of a capture's state, worst first (failed 0 ... succeeded 4; no session 3).
int stateRank(const std::optional<Verdict>& last);

}  // namespace bootrom_classify
