// Small texts that every form of the download report shares, so that the text report,
// the page and the live view say the same thing in the same words. The append forms add
// the same text to `out`, for callers that write many and reuse their strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download_report.h"
#include "overall_verdict.h"

namespace bootrom_classify {

// "1 problem", "3 captures": a count and its noun.
std::string counted(std::uint64_t n, const char* one, const char* many);
// "4.2 s", "3 min 05 s".
std::string formatDuration(double seconds);
// A time stamp as a person reads it, control bytes as \xHH: as the capture wrote it, but
// a kernel stamp (seconds since start, perhaps with the delta since the previous line
// after it: "13.250000 0.250000") as its seconds with their unit, "13.250000 s".
std::string shownTime(std::string_view stamp);
// "lines 2-24 (23 lines)", with the times and the duration when the session has them:
// "duration unknown" when both ends have a time but the times make no duration.
std::string sessionSpan(const Session& session);
// "8" or "8-10", a file's lines from its first attempt to its last.
std::string fileLines(const FileEntry& file);
void appendFileLines(std::string& out, const FileEntry& file);
// The last progress of an attempt: "35% Upgrading complete", "OK", "" when none.
std::string progressText(const Attempt& attempt);
void appendProgressText(std::string& out, const Attempt& attempt);
// What came before the last attempt: "attempt 1 failed at line 15", "" for one attempt.
std::string earlierAttempts(const FileEntry& file);
void appendEarlierAttempts(std::string& out, const FileEntry& file);
// The title of report.sessions()[index]: "Session 2", or "Session 2 of console.log" with
// several inputs; sessions are numbered within their input.
std::string sessionTitle(const DownloadReport& report, std::size_t index);
// The same for session `number` of the input `input` (an index into report.inputs()).
std::string sessionTitle(const DownloadReport& report, std::size_t number, std::size_t input);
// What an input came to, its state first: "succeeded", "succeeded, after 1 incomplete
// session", "failed, after 1 failed and 2 succeeded sessions", "no download session",
// then the files of its last session that did not end ok ("failed; not ok: /fw/a.bin
// (failed)"), and its problems after it ("no download session; 1 problem").
std::string inputSummary(const InputOutcome& outcome);
// The same without the problems.
std::string sessionsSummary(const InputOutcome& outcome);
// The headline. One input: its summary. Several: how many inputs came to each state,
// "3 inputs: 1 failed, 1 succeeded, 1 with no download session". Either way, then, the
// files of the last sessions that did not end ok, failed first: the first few by name, the
// rest counted ("; not ok: /fw/a.bin (failed) in b.log and 2 more").
std::string overallSummary(const DownloadReport& report);
// Of the inputs' last sessions, the files that did not end ok: failed first, then those
// left incomplete, each in input and file order; the first FilesNotOk::kNamedFiles of
// them, and how many there are in all.
struct ReportNotOk {
  struct Named {
    FilesNotOk::File file;
    std::size_t input;  // an index into DownloadReport::inputs()
  };
  std::vector<Named> named;
  std::size_t count = 0;
};
ReportNotOk filesNotOk(const DownloadReport& report);
// "/fw/a.bin (failed), /fw/b.bin (incomplete) in b.log and 2 more": the first few by
// name, the rest counted; their inputs' names when `report` has several.
std::string notOkList(const DownloadReport& report, const ReportNotOk& files);
// The same for the files of one session: "/fw/a.bin (failed) and 1 more".
std::string notOkList(const FilesNotOk& files);
// "1 problem: the report may be incomplete", "" without problems.
std::string problemsSummary(const DownloadReport& report);
// The headline with the problems after it: what the tool says when the report goes to a
// file ("failed; 1 problem: the report may be incomplete").
std::string verdictLine(const DownloadReport& report);
// Text from the capture as the report shows it: see shownText, so that it cannot act on a
// terminal or break a line.
std::string printable(std::string_view text);
void appendPrintable(std::string& out, std::string_view text);

}  // namespace bootrom_classify
