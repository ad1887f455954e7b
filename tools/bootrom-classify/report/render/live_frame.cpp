#include "live_frame.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "enum_names.h"
#include "frame_columns.h"
#include "overall_verdict.h"
#include "report_phrases.h"
#include "text_report.h"

namespace bootrom_classify {

using namespace zib::telvik::quon;

namespace {

std::string paint(const LiveStyle& style, const char* colour, const std::string& text) {
  return style.colour ? colour + text + kColourReset : text;
}

std::string bar(const FileEntry& file, std::size_t cells, const LiveStyle& style) {
  const Attempt& attempt = file.attempts.back();
  const Outcome outcome = file.outcome();
  int percent = outcome == Outcome::Ok ? 100 : std::clamp(attempt.percent, 0, 100);
  const std::size_t full = cells * static_cast<std::size_t>(percent) / 100;
  std::string filled, empty;
  for (std::size_t i = 0; i < cells; ++i) {
    (i < full ? filled : empty) +=
        style.unicode ? (i < full ? "\u2588" : "\u2591") : (i < full ? "#" : "-");
  }
  return "[" + paint(style, outcomeColour(outcome), filled) + empty + "]";
}

std::string status(const FileEntry& file, bool sessionOpen) {
  const Attempt& attempt = file.attempts.back();
  const Outcome outcome = file.outcome();
  std::string text;
  if (outcome == Outcome::Incomplete && sessionOpen) {
    text = attempt.percent >= 0 ? std::to_string(attempt.percent) + "%" : "...";
  } else {
    text = outcomeName(outcome);
  }
  if (file.attempts.size() > 1) text += " (try " + std::to_string(file.attempts.size()) + ")";
  return text;
}

// The path in `width` columns: its end, which says the most, when it is longer.
std::string fileName(const FileEntry& file, std::size_t width, const FrameColumns& columns) {
  std::string name = printable(file.path);
  if (columns.of(name) > width) name = "..." + columns.tail(name, width - 3);
  name.append(width - columns.of(name), ' ');
  return name;
}

// A file's row: its name, its bar, its state ("35%", "ok (try 2)") and its last text
// when that says more than the percentage.
std::string fileRow(const FileEntry& file, std::size_t nameWidth, std::size_t cells,
                    bool sessionOpen, const LiveStyle& style, const FrameColumns& columns) {
  std::string row = "  " + fileName(file, nameWidth, columns) + " " + bar(file, cells, style) + " ";
  std::string state = status(file, sessionOpen);
  if (state.size() < 4) state.insert(0, 4 - state.size(), ' ');
  row += paint(style, outcomeColour(file.outcome()), state);
  const Attempt& attempt = file.attempts.back();
  if (!attempt.lastText.empty() && attempt.lastText != std::to_string(attempt.percent) + "%") {
    row += "  " + printable(attempt.lastText);
  }
  return row;
}

// The columns of the files' names: the longest name's, at least 8, at most a third of the
// width.
std::size_t nameColumns(const Session& session, const FrameColumns& columns, std::size_t width) {
  std::size_t nameWidth = 8;
  for (const FileEntry& file : session.files) {
    nameWidth = std::max(nameWidth, columns.of(printable(file.path)));
  }
  return std::min(nameWidth, width / 3);
}

// The session's error codes as they came: "E1203,7 (line 14), E1204,0 (line 20)".
std::string errorCodes(const Session& session) {
  std::string errors;
  for (const Event& event : session.events) {
    if (event.kind != EventKind::ErrorCode) continue;
    errors += (errors.empty() ? "" : ", ") +
              ("E" + printable(event.code) + "," + printable(event.detail)) + " (line " +
              std::to_string(event.at.line) + ")";
  }
  return errors;
}

// The sessions before the current one: each in order in one row while they fit in it,
// else a row of how many there were of each verdict and one of the latest, the latest
// first, as many as fit.
std::vector<std::string> earlierSessions(const DownloadReport& report, std::size_t count,
                                         std::size_t width) {
  std::string each = "Earlier:";
  for (std::size_t i = 0; i < count && each.size() <= width; ++i) {
    each += " session " + std::to_string(i + 1) + " " + verdictName(report.sessionVerdict(i)) +
            (i + 1 < count ? "," : "");
  }
  if (each.size() <= width) return {each};
  VerdictCounts counts = report.verdictCounts();
  --counts.byVerdict[static_cast<std::size_t>(report.sessionVerdict(count))];
  std::string summary = "Earlier: " + std::to_string(count) + " sessions:";
  const char* separator = " ";
  for (const Verdict verdict : kVerdictsWorstFirst) {
    if (counts.of(verdict) == 0) continue;
    summary += separator + std::to_string(counts.of(verdict)) + " " + verdictName(verdict);
    separator = ", ";
  }
  std::string latest = "  latest:";
  for (std::size_t i = count; i-- > 0;) {
    const std::string one = (i + 1 == count ? " session " : ", session ") + std::to_string(i + 1) +
                            " " + verdictName(report.sessionVerdict(i));
    if (latest.size() + one.size() > width && i + 1 < count) break;
    latest += one;
  }
  return {summary, latest};
}

// Before the first session: what has come from the input, and whether it looks like text.
void waitingRows(std::vector<std::string>& rows, const DownloadReport& report,
                 const InputProgress& read, InputProgress::Clock::time_point now,
                 const LiveStyle& style) {
  rows.push_back("Waiting for a download-mode banner (" + std::to_string(report.records()) +
                 " records so far)");
  if (!read.lastByte) {
    rows.push_back("Read: nothing yet");
    return;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *read.lastByte);
  rows.push_back("Read: " + std::to_string(read.lines) + " lines, " + std::to_string(read.bytes) +
                 " bytes, the last " + std::to_string(std::max<long long>(0, seconds.count())) +
                 " s ago; " + std::to_string(read.nonTextBytes * 100 / read.bytes) + "% not text");
  // A serial port read at the wrong speed gives mostly bytes that are not text; a few
  // bytes of line noise say nothing yet.
  constexpr std::uint64_t kEnoughBytes = 64;
  if (read.bytes >= kEnoughBytes && read.nonTextBytes * 2 > read.bytes) {
    rows.push_back(paint(style, kColourWarning,
                         "Most of the bytes are not text: is the speed (--baud) right?"));
  }
}

}  // namespace

std::string currentStep(const Session& session) {
  const FileEntry* file =
      session.lastFile >= 0 ? &session.files[static_cast<std::size_t>(session.lastFile)] : nullptr;
  switch (session.lastType) {
    case MessageType_DownloadModeOrange:
    case MessageType_DownloadMode:
      return "download mode";
    case MessageType_DownloadShell:
      return "download shell, waiting for the host";
    case MessageType_WritingBootrom:
    case MessageType_UploadingFile:
    case MessageType_FileProgress:
    case MessageType_UploadingFileFailed:
      if (file) {
        const std::string progress = progressText(file->attempts.back());
        const Outcome outcome = file->outcome();
        if (outcome != Outcome::Incomplete) {
          return printable(file->path) + " " + outcomeName(outcome);
        }
        return "writing " + printable(file->path) + (progress.empty() ? "" : " (" + progress + ")");
      }
      break;
    default:
      break;
  }
  if (!session.events.empty() && session.events.back().at.line == session.end.line) {
    return describeEvent(session.events.back());
  }
  return "";
}

namespace {

// What the boot ROM does now, or that its port is away and waited for (--reconnect).
std::string nowText(const DownloadReport& report, const Session& session) {
  if (const std::optional<std::uint64_t> away = report.absentBefore()) {
    return "waiting for the port, gone before line " + std::to_string(*away);
  }
  return currentStep(session);
}

// The session's title: its verdict, the files that did not end ok, then its span. The
// files come before the span, which a narrow terminal cuts first.
std::string titleRow(const DownloadReport& report, const Session& session, const LiveStyle& style) {
  std::string verdict = verdictName(session.verdict);
  if (session.ended == SessionEnd::Open && session.verdict == Verdict::Failed) {
    verdict += " so far";
  }
  const FilesNotOk notOk = FilesNotOk::of(session);
  const std::string named =
      notOk.count() > 0 ? "; not ok: " + printable(notOkList(notOk)) + ";" : ",";
  return paint(style, kColourBold, sessionTitle(report, session.number, session.input)) + ": " +
         paint(style, verdictColour(session.verdict), verdict) + named + " " + sessionSpan(session);
}

// One row for the `first` files that have no row of their own: those not ok by name first,
// so that what the row is cut to still says it.
std::string filesBeforeRow(const Session& session, std::size_t first) {
  const FilesNotOk before =
      FilesNotOk::of(session.files.data(), session.files.data() + first, false);
  std::string row = "  ... " + std::to_string(first) + " files before these";
  row += before.count() > 0 ? ", not ok: " + printable(notOkList(before)) + "; " : ": ";
  row += std::to_string(first - before.count()) + " ok, " + std::to_string(before.failed) +
         " failed, " + std::to_string(before.incomplete) + " incomplete";
  return row;
}

}  // namespace

std::vector<std::string> liveFrame(const DownloadReport& report, const LiveStyle& style,
                                   const InputProgress& read,
                                   InputProgress::Clock::time_point now) {
  const std::size_t width = std::max<std::size_t>(style.width, 20);
  const FrameColumns columns(style);
  const auto fit = [&columns](const std::string& text, std::size_t limit) {
    return columns.fit(text, limit);
  };
  std::vector<std::string> rows;
  const auto& sessions = report.sessions();
  if (sessions.empty()) {
    waitingRows(rows, report, read, now, style);
    for (std::string& row : rows) row = fit(row, width);
    return rows;
  }
  // Sessions that have ended may be kept only as a summary: count them all.
  const std::size_t index = report.sessionCount() - 1;
  const Session& session = sessions.back();
  const bool sessionOpen = session.ended == SessionEnd::Open;
  rows.push_back(fit(titleRow(report, session, style), width));
  rows.push_back(fit("Now: " + nowText(report, session), width));

  const std::size_t nameWidth = nameColumns(session, columns, width);
  // Room for the name, the bar, its state ("100% (try 2)") and some of the last text.
  const std::size_t cells =
      std::clamp<std::size_t>(width > nameWidth + 32 ? width - nameWidth - 32 : 10, 10, 40);
  // The frame must fit the screen, or the terminal scrolls and the next redraw lands too
  // low: the latest files get the rows there are, the ones before them one row together.
  const bool errorsRow = std::any_of(session.events.begin(), session.events.end(),
                                     [](const Event& e) { return e.kind == EventKind::ErrorCode; });
  const std::vector<std::string> earlier =
      index > 0 ? earlierSessions(report, index, width) : std::vector<std::string>();
  const std::size_t fixedRows = rows.size() + (errorsRow ? 1 : 0) + earlier.size();
  const std::size_t height = std::max<std::size_t>(style.height, fixedRows + 3);
  const std::size_t room = height - 1 - fixedRows;  // one row stays for the cursor
  std::size_t first = 0;
  if (session.files.size() > room) {
    first = session.files.size() - (room - 1);
    rows.push_back(fit(filesBeforeRow(session, first), width));
  }
  for (std::size_t i = first; i < session.files.size(); ++i) {
    const FileEntry& file = session.files[i];
    rows.push_back(fit(fileRow(file, nameWidth, cells, sessionOpen, style, columns), width));
  }
  const std::string errors = errorCodes(session);
  if (!errors.empty())
    rows.push_back(fit("Error codes: " + paint(style, kColourFailed, errors), width));
  for (const std::string& row : earlier) rows.push_back(fit(row, width));
  return rows;
}

std::string redrawFrame(std::size_t previousRows, const std::vector<std::string>& frame) {
  std::string out;
  if (previousRows > 0) out += "\x1b[" + std::to_string(previousRows) + "A";
  for (const std::string& row : frame) {
    out += '\r';  // also where the terminal does not add it to a line feed
    out += row;
    out += "\x1b[K\n";
  }
  // From the start of the row: the terminal may have echoed something (a typed ^C) after
  // the last frame, which leaves the cursor inside the row.
  out += "\r\x1b[J";
  return out;
}

}  // namespace bootrom_classify
