// Feeding captures to a DownloadReport as the tool does (each line classified on its own),
// and a compact digest of the report that a table of cases can state in a few lines.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bootrom.h"
#include "download_report.h"
#include "enum_names.h"

namespace bootrom_classify::testing {

// One console line, with the time stamp its capture gave it, if any.
struct StampedLine {
  std::string text;
  std::optional<TimeStamp> time;
};

// Classifies each line and feeds its records to `report`; the lines are numbered from
// `first` on.
inline void feedLines(DownloadReport& report, const std::vector<StampedLine>& lines,
                      std::uint64_t first = 1) {
  std::uint64_t number = first - 1;
  std::list<zib::telvik::quon::ParsedMessage> records;
  for (const StampedLine& line : lines) {
    ++number;
    zib::telvik::quon::Bootrom::parseLine(line.text, records, false);
    for (const auto& record : records)
      report.add(number, line.time ? &*line.time : nullptr, record);
    records.clear();
  }
}

inline std::vector<StampedLine> splitLines(const std::string& capture) {
  std::vector<StampedLine> lines;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) lines.push_back({line, std::nullopt});
  return lines;
}

inline DownloadReport reportOf(const std::string& capture) {
  DownloadReport report;
  report.beginInput("capture.log");
  feedLines(report, splitLines(capture));
  report.finish();
  return report;
}

// A download whose lines carry times: banner at 0 s, upload at 1.5 s, 50 % at 3 s, done at
// 10.5 s (wall-clock times of day, 10:00:00.000 on).
inline DownloadReport timedDownload() {
  DownloadReport report;
  feedLines(report, {
                        {"DLM,Download Mode Version 3.14", TimeStamp{"10:00:00.000", 36000.0}},
                        {"DLM,///Upload '/fw/a.bin'. Do not cut power.///",
                         TimeStamp{"10:00:01.500", 36001.5}},
                        {"DLM,[a.bin] 50%", TimeStamp{"10:00:03.000", 36003.0}},
                        {"DLM,[a.bin] Upgrading complete", TimeStamp{"10:00:10.500", 36010.5}},
                    });
  report.finish();
  return report;
}

// One line per session, file and event:
//   session succeeded lines 2-24 banner 3 shell 5 ended input [10.5 s]
//   file /fw/a.bin upload ok tries 2 [failed ok] 35%
//   event error_code 2 E1203,7
inline std::string digest(const DownloadReport& report) {
  std::ostringstream out;
  for (const Session& session : report.sessions()) {
    out << "session " << verdictName(session.verdict) << " lines " << session.start.line << "-"
        << session.end.line;
    if (session.banner) out << " banner " << session.banner->line;
    if (session.shell) out << " shell " << session.shell->line;
    out << " ended " << (session.ended == SessionEnd::NextSession ? "next" : "input");
    if (const auto seconds = session.durationSeconds()) out << " " << *seconds << " s";
    out << "\n";
    for (const FileEntry& file : session.files) {
      out << "file " << file.path << " " << fileKindName(file.kind) << " "
          << outcomeName(file.outcome()) << " tries " << file.attempts.size() << " [";
      for (std::size_t i = 0; i < file.attempts.size(); ++i) {
        out << (i ? " " : "") << outcomeName(file.attempts[i].outcome());
      }
      out << "]";
      if (file.attempts.back().percent >= 0) out << " " << file.attempts.back().percent << "%";
      out << "\n";
    }
    for (const Event& event : session.events) {
      out << "event " << eventKindName(event.kind) << " " << event.at.line;
      if (event.kind == EventKind::ErrorCode) out << " E" << event.code << "," << event.detail;
      out << "\n";
    }
  }
  if (report.recordsOutsideSessions() > 0) {
    out << "outside " << report.recordsOutsideSessions() << "\n";
  }
  return out.str();
}

}  // namespace bootrom_classify::testing
