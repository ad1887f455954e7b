/*
 * Appends a DownloadReport to the caller's string as plain text, with terminal colour codes when
 * asked. The overall summary comes first, then a block for each session with a table of its files,
 * its error codes and its events, and last the records that belong to no session. The report is
 * only read, so a long list of sessions is split into runs that several threads write into strings
 * of their own, joined in session order.
 */
#include "report/text_report.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "report/enum_text.h"
#include "report/report_format.h"

namespace bootrom_classify {

const char* verdictColour(Verdict verdict) {
  static const char* const colours[] = {"\x1b[1;32m", "\x1b[1;31m", "\x1b[1;33m", "\x1b[1;36m"};
  return textOf(colours, verdict);
}

const char* outcomeColour(Outcome outcome) {
  static const char* const colours[] = {"\x1b[32m", "\x1b[31m", "\x1b[33m"};
  return textOf(colours, outcome);
}

namespace {

constexpr std::size_t kProgressWidth = 36;

// Changes ASCII letters alone, whatever the locale: 32 is the distance from 'a' (97) to 'A' (65),
// and the bytes of longer UTF-8 characters stay as they are.
std::string upper(const char* text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return out;
}

void pad(std::string& out, const std::string& text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// Cuts by bytes, and the dots count towards the width: at width 36, a text of 40 bytes keeps 33
// and ends up at 36. The width must be at least 3, as width - 3 is unsigned.
std::string clip(std::string text, std::size_t width) {
  if (text.size() > width) text = text.substr(0, width - 3) + "...";
  return text;
}

std::string fileName(const FileEntry& file) {
  return printable(file.path) + (file.kind == FileKind::Unannounced ? " *" : "");
}

// One row of the table: path, attempts, progress, outcome, lines, earlier attempts.
using Row = std::array<std::string, 6>;

void appendFiles(std::string& out, const Session& session, bool colour) {
  std::vector<Row> rows;
  rows.reserve(session.files.size() + 1);
  rows.push_back({"FILE", "ATTEMPTS", "PROGRESS", "OUTCOME", "LINES", "EARLIER ATTEMPTS"});
  bool unannounced = false;
  for (const FileEntry& file : session.files) {
    unannounced |= file.kind == FileKind::Unannounced;
    // attempts.back() needs a file with at least one attempt; the latest one gives the progress
    // shown.
    rows.push_back({fileName(file), std::to_string(file.attempts.size()),
                    clip(progressText(file.attempts.back()), kProgressWidth),
                    outcomeName(file.outcome()), fileLines(file), earlierAttempts(file)});
  }
  // When no file has earlier attempts the last heading is blanked too, and the spaces this leaves
  // at the end of each row are trimmed below.
  if (std::all_of(rows.begin() + 1, rows.end(), [](const Row& row) { return row[5].empty(); })) {
    rows.front()[5].clear();
  }
  std::array<std::size_t, 6> width{};
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    out += "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Row r shows files[r - 1], as row 0 is the heading. The colour codes go straight into out
      // and not into the cell, so they don't count towards the column width.
      const bool coloured = colour && r > 0 && i == 3;
      if (coloured) out += outcomeColour(session.files[r - 1].outcome());
      if (i + 1 == row.size()) {
        out += row[i];
      } else {
        pad(out, row[i], width[i] + 2);
      }
      if (coloured) out += kColourReset;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
  if (unannounced) out += "  * written with no upload line\n";
}

// Called twice over the same events, once for the error codes and once for the rest; if none is of
// the wanted sort, nothing is appended, not even the title.
void appendEvents(std::string& out, const std::vector<Event>& events, bool errors,
                  const char* title) {
  std::string list;
  for (const Event& event : events) {
    if ((event.kind == EventKind::ErrorCode) != errors) continue;
    if (!list.empty()) list += ", ";
    list +=
        errors ? "E" + printable(event.code) + "," + printable(event.detail) : describeEvent(event);
    list += " (line " + std::to_string(event.at.line);
    if (!event.at.time.empty()) list += ", " + printable(event.at.time);
    list += ")";
  }
  if (!list.empty()) out += std::string("  ") + title + ": " + list + "\n";
}

void appendSession(std::string& out, const DownloadReport& report, std::size_t index, bool colour) {
  const Session& session = report.sessions()[index];
  out += colour ? kColourBold : "";
  out += sessionTitle(report, index) + ": ";
  out += colour ? kColourReset : "";
  if (colour) out += verdictColour(session.verdict);
  out += upper(verdictName(session.verdict));
  if (colour) out += kColourReset;
  out += "\n  " + sessionSpan(session);
  out += session.banner ? "; download mode at line " + std::to_string(session.banner->line)
                        : "; began before the capture";
  if (session.shell) out += ", download shell at line " + std::to_string(session.shell->line);
  if (session.ended == SessionEnd::NextSession) out += "; ended by the next session";
  out += "\n";
  if (session.files.empty()) {
    out += "  no file was written\n";
  } else {
    appendFiles(out, session, colour);
  }
  appendEvents(out, session.events, true, "Error codes");
  appendEvents(out, session.events, false, "Events");
}

}  // namespace

namespace {

// Fewer sessions than this a thread are written by the calling thread alone: starting
// threads would cost more than they save.
constexpr std::size_t kSessionsPerThread = 256;

void appendSessions(std::string& out, const DownloadReport& report, std::size_t from,
                    std::size_t to, bool colour) {
  for (std::size_t i = from; i < to; ++i) {
    out += "\n";
    appendSession(out, report, i, colour);
  }
}

}  // namespace

void appendTextReport(std::string& out, const DownloadReport& report, bool colour,
                      unsigned threads) {
  out += "Download report: ";
  if (colour) out += verdictColour(overallVerdict(report));
  out += overallSummary(report);
  if (colour) out += kColourReset;
  out += "\n";
  const std::size_t sessions = report.sessions().size();
  // Whole runs of 256 sessions set the number of parts: 1000 sessions give 3 with 8 threads but 2
  // with 2 threads, and 100 sessions give 0, raised to 1. A thread count of 0 is taken as 1, since
  // clamp needs an upper bound that is not below the lower.
  const std::size_t parts =
      std::clamp<std::size_t>(sessions / kSessionsPerThread, 1, std::max(threads, 1u));
  if (parts == 1) {
    appendSessions(out, report, 0, sessions, colour);
  } else {
    // Each thread writes its run of sessions into a text of its own; joined in order.
    std::vector<std::string> texts(parts);
    std::vector<std::thread> writers;
    for (std::size_t part = 1; part < parts; ++part) {
      // part is captured by value because the loop goes on changing it while the thread runs;
      // texts already has its full size, so no element moves.
      writers.emplace_back([&, part] {
        // Multiplying before dividing makes each run start where the one before it ended: 1000
        // sessions in 3 parts split at 333 and 666.
        appendSessions(texts[part], report, sessions * part / parts, sessions * (part + 1) / parts,
                       colour);
      });
    }
    appendSessions(texts[0], report, 0, sessions / parts, colour);
    for (std::thread& writer : writers) writer.join();
    std::size_t size = out.size();
    for (const std::string& text : texts) size += text.size();
    out.reserve(size);
    for (const std::string& text : texts) out += text;
  }
  if (report.recordsOutsideSessions() > 0) {
    out += "\n" + std::to_string(report.recordsOutsideSessions()) +
           " record(s) outside any download session\n";
    appendEvents(out, report.strayEvents(), true, "Error codes");
    appendEvents(out, report.strayEvents(), false, "Events");
  }
}

}  // namespace bootrom_classify
