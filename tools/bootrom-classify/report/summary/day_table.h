// A capture's uploads and error codes by the day their session began (UTC): the counts
// that the fleet's table of files by day and a comparison of periods (baseline.h) are
// made from. A session whose start carries no date is in neither. Like every part of a
// CaptureSummary they are counts, so that tables by day add up exactly in any merge.
//
//   capture.byDay.addSession(session);   // beside CaptureSummary::addSession
//   for (const FileDayRow& row : fileDayRows(fleet)) ...   // by day, then path
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "session.h"

namespace bootrom_classify {

class FleetSummary;

struct FileDayStats {
  std::uint64_t uploads = 0;  // the file in a session begun that day, its retries included
  std::uint64_t failed = 0;   // of those, the uploads whose last attempt failed
  FileDayStats& operator+=(const FileDayStats& other);
  bool operator==(const FileDayStats& other) const;
};

// (day, path) and (day, code): a day first, as "2026-12-22".
using DayKey = std::pair<std::string, std::string>;

struct DayTables {
  std::map<DayKey, FileDayStats> files;
  std::map<DayKey, std::uint64_t> codes;  // sessions begun that day in which the code appears

  void addSession(const Session& session);
  bool operator==(const DayTables& other) const;
  bool operator!=(const DayTables& other) const { return !(*this == other); }
};

struct FileDayRow {
  std::string day;
  std::string path;
  FileDayStats stats;
};

// The fleet's uploads of each file on each day, by day and then path.
std::vector<FileDayRow> fileDayRows(const FleetSummary& fleet);

}  // namespace bootrom_classify
