#include "text_report.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "decimal_text.h"
#include "enum_names.h"
#include "enum_text.h"
#include "report_phrases.h"
#include "session_runs.h"
#include "time_limit_note.h"

namespace bootrom_classify {

const char* verdictColour(Verdict verdict) {
  // The entries stand in the order of the enum's values, so a new verdict needs its colour at the
  // matching place.
  static const char* const colours[] = {kColourSucceeded, kColourVerdictFailed, kColourIncomplete,
                                        kColourInProgress};
  return textOf(colours, verdict);
}

const char* outcomeColour(Outcome outcome) {
  static const char* const colours[] = {kColourOk, kColourFailed, kColourWarning};
  return textOf(colours, outcome);
}

namespace {

constexpr std::size_t kProgressWidth = 36;

std::string upper(const char* text) {
  std::string out(text);
  // Changes ASCII letters alone, whatever the locale: 'a' is 97 and 'A' is 65, hence 32.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return out;
}

// Text already as wide as the column, or wider, is added uncut. Widths are counted in bytes.
void pad(std::string& out, const std::string& text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// The dots count towards the width: 40 bytes at a width of 36 become the first 33 and "...". The
// width must be at least 3, or the subtraction would wrap around.
void clip(std::string& text, std::size_t width) {
  if (text.size() <= width) return;
  text.resize(width - 3);
  text += "...";
}

// One row of the table: path, attempts, progress, outcome, lines, earlier attempts.
using Row = std::array<std::string, 6>;

// The rows of a session's table, kept from one session to the next so that their
// strings are reused.
class FileTable {
 public:
  // Row 0 holds the headings and row n the file n - 1, which appendFiles relies on to find the
  // outcome behind a row.
  void fill(const Session& session) {
    used = 0;
    const char* const titles[] = {"FILE",    "ATTEMPTS", "PROGRESS",
                                  "OUTCOME", "LINES",    "EARLIER ATTEMPTS"};
    std::copy(std::begin(titles), std::end(titles), next().begin());
    bool anyEarlier = false;
    for (const FileEntry& file : session.files) {
      // This reference holds until the following call of next(), which can move the rows, so each
      // row is completed before another is begun.
      Row& row = next();
      appendPrintable(row[0], file.path);
      // The mark refers to the footnote that appendFiles writes under the table.
      if (file.kind == FileKind::Unannounced) row[0] += " *";
      appendNumber(row[1], file.tries());
      // Takes the latest attempt, so an entry must have at least one; the ones before it go into
      // the last column.
      appendProgressText(row[2], file.attempts.back());
      clip(row[2], kProgressWidth);
      row[3] = outcomeName(file.outcome());
      appendFileLines(row[4], file);
      appendEarlierAttempts(row[5], file);
      anyEarlier |= !row[5].empty();
    }
    // With no earlier attempt in any row, the heading would stand over an empty column, so it is
    // blanked and then trimmed with the trailing spaces.
    if (!anyEarlier) rows.front()[5].clear();
  }
  const Row* begin() const { return rows.data(); }
  // Ends at the rows in use, not at rows.end(): after a session of 10 files, one of 2 files uses 3
  // rows and the other 8 are left over from before.
  const Row* end() const { return rows.data() + used; }

 private:
  // The next row, emptied; it may move the rows before it.
  Row& next() {
    if (used == rows.size()) rows.emplace_back();
    Row& row = rows[used++];
    // Clearing the cells, instead of making new strings, is what lets a later session reuse their
    // memory.
    for (std::string& cell : row) cell.clear();
    return row;
  }

  std::vector<Row> rows;
  std::size_t used = 0;
};

// Goes over the rows twice: first to find the widest cell of each column, then to write them with
// two spaces between columns.
void appendFiles(std::string& out, const Session& session, bool colour, FileTable& table) {
  table.fill(session);
  std::array<std::size_t, 6> width{};
  for (const Row& row : table) {
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::size_t r = 0;
  for (const Row& row : table) {
    out += "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Column 3 is OUTCOME. Row 0 is the headings and has no file, so it must be excluded before
      // files[r - 1] is read.
      const bool coloured = colour && r > 0 && i == 3;
      if (coloured) out += outcomeColour(session.files[r - 1].outcome());
      if (i + 1 == row.size()) {
        out += row[i];
      } else {
        // The padding goes between the colour codes and is worked out from the bare cell, so the
        // invisible bytes of the codes do not shift the columns.
        pad(out, row[i], width[i] + 2);
      }
      if (coloured) out += kColourReset;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
    ++r;
  }
  const bool unannounced =
      std::any_of(session.files.begin(), session.files.end(),
                  [](const FileEntry& file) { return file.kind == FileKind::Unannounced; });
  if (unannounced) out += "  * written with no upload line\n";
  if (session.unlistedFiles > 0) {
    out += "  and " + std::to_string(session.unlistedFiles) + " more files that ended ok (" +
           std::to_string(session.unlistedAttempts) + " attempts), not listed\n";
  }
}

void appendEvents(std::string& out, const std::vector<Event>& events, bool errors,
                  const char* title, const EventCounts& unlisted) {
  std::string list;
  for (const Event& event : events) {
    // One list of events serves two lines of the report: `errors` true keeps the error codes,
    // false keeps everything else, so two calls together cover each event once.
    if ((event.kind == EventKind::ErrorCode) != errors) continue;
    if (!list.empty()) list += ", ";
    list +=
        errors ? "E" + printable(event.code) + "," + printable(event.detail) : describeEvent(event);
    list += " (line " + std::to_string(event.at.line);
    if (!event.at.time.empty()) list += ", " + shownTime(event.at.time);
    list += ")";
  }
  // Adds the events that were counted but not kept, so the line does not pass for a full list.
  const std::size_t more = errors ? unlistedErrorCodes(unlisted) : unlistedOtherEvents(unlisted);
  if (more > 0) list += " and " + std::to_string(more) + " more, not listed";
  if (!list.empty()) out += std::string("  ") + title + ": " + list + "\n";
}

// A session's text after its title.
void appendSessionBody(std::string& out, const Session& session, bool colour, FileTable& table) {
  // Continues the line that appendTitle began, which ends without a colon or newline. The reset
  // ends the bold opened there, so title and body have to be made with the same `colour`.
  out += ": ";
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
  if (session.fileCount() == 0) {
    out += "  no file was written\n";
  } else {
    appendFiles(out, session, colour, table);
  }
  appendEvents(out, session.events, true, "Error codes", session.unlistedEvents);
  appendEvents(out, session.events, false, "Events", session.unlistedEvents);
}

// The line between sessions and the start of a session's title.
void appendTitle(std::string& out, const DownloadReport& report, std::size_t number,
                 std::size_t input, bool colour) {
  out += "\n";
  // Bold stays on past the end of this function; the start of the session's body turns it off.
  out += colour ? kColourBold : "";
  out += sessionTitle(report, number, input);
}

// The headline's colour: never that of success when the run had trouble.
const char* headlineColour(const DownloadReport& report) {
  const Verdict verdict = overallVerdict(report);
  if (!report.problems().empty() && verdict == Verdict::Succeeded) {
    return verdictColour(Verdict::Incomplete);
  }
  return verdictColour(verdict);
}

void appendTextHeadline(std::string& out, const DownloadReport& report, bool colour) {
  out += "Download report: ";
  if (colour) out += headlineColour(report);
  out += printable(verdictLine(report));
  if (colour) out += kColourReset;
  out += "\n";
}

// With several inputs, the state of each; then the problems of the run.
void appendInputsAndProblems(std::string& out, const DownloadReport& report, bool colour) {
  if (report.inputs().size() > 1) {
    for (std::size_t i = 0; i < report.inputs().size(); ++i) {
      const InputOutcome outcome = report.inputOutcome(i);
      out += "  " + printable(report.inputs()[i]) + ": ";
      if (colour && outcome.last) out += verdictColour(*outcome.last);
      out += printable(inputSummary(outcome));
      if (colour && outcome.last) out += kColourReset;
      out += "\n";
    }
  }
  if (report.problems().empty()) return;
  out += "Problems:\n";
  for (const ReportProblem& problem : report.problems()) {
    out += "  " + printable(problem.message) + "\n";
  }
}

}  // namespace

SessionRenderer textSessionRenderer(bool colour) {
  // The table is held by shared pointer, so copies of this renderer share one table and must not
  // run at the same time.
  return [colour, table = std::make_shared<FileTable>()](const Session& session) {
    std::string text;
    appendSessionBody(text, session, colour, *table);
    return text;
  };
}

std::shared_ptr<SessionOutlet> textSessionOutlet(bool colour) {
  // Passes on a way to make renderers rather than one renderer, so each one made has a table of
  // its own.
  return renderingOutlet([colour] { return textSessionRenderer(colour); });
}

namespace {

// A constant, so that handing it on after memory ran out needs no new string here.
constexpr std::string_view kCutShort =
    "\nThis report is cut short: memory ran out; what was read before that is above.\n";

void writeText(const DownloadReport& report, bool colour, unsigned threads,
               const std::function<void(std::string_view)>& write, bool verdictAtEnd) {
  std::string head;
  appendTextHeadline(head, report, colour);
  appendInputsAndProblems(head, report, colour);
  write(head);
  const std::vector<EndedSession>& ended = report.endedSessions();
  std::string title;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    title.clear();
    appendTitle(title, report, ended[i].number, ended[i].input, colour);
    write(title);
    report.spill()->copy(ended[i].text, write);
  }
  // The sessions kept in the model, numbered on from the ended ones.
  writeSessionRuns(
      report.sessions().size(), threads,
      [&](std::string& text, std::size_t from, std::size_t to) {
        FileTable table;
        for (std::size_t i = from; i < to; ++i) {
          const Session& session = report.sessions()[i];
          appendTitle(text, report, session.number, session.input, colour);
          appendSessionBody(text, session, colour, table);
        }
      },
      write);
  std::string tail;
  if (report.recordsOutsideSessions() > 0) {
    tail += "\n" + std::to_string(report.recordsOutsideSessions()) +
            " record(s) outside any download session\n";
    appendEvents(tail, report.strayEvents(), true, "Error codes", report.unlistedStrayEvents());
    appendEvents(tail, report.strayEvents(), false, "Events", report.unlistedStrayEvents());
  }
  if (!report.complete()) tail += kCutShort;
  if (const auto note = timeLimitNote(report)) tail += "\n" + printable(*note) + "\n";
  if (verdictAtEnd) {
    tail += "\n";
    appendTextHeadline(tail, report, colour);
  }
  write(tail);
}

}  // namespace

bool writeTextReport(const DownloadReport& report, bool colour, unsigned threads,
                     const std::function<void(std::string_view)>& write, bool verdictAtEnd) {
  // What was written is whole sessions (each piece is made before it is written).
  try {
    writeText(report, colour, threads, write, verdictAtEnd);
  } catch (const std::bad_alloc&) {
    // The pieces already written stay as they are and the notice follows them. Other exceptions
    // are not caught and reach the caller.
    write(kCutShort);
    return false;
  }
  return true;
}

void appendTextReport(std::string& out, const DownloadReport& report, bool colour,
                      unsigned threads) {
  // The result is not passed on; if memory runs out while the report is written, the notice in the
  // text is what tells the reader.
  writeTextReport(
      report, colour, threads, [&out](std::string_view text) { out += text; }, false);
}

}  // namespace bootrom_classify
