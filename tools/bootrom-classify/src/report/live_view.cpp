/*
 * Lays out the live terminal view as rows of text and makes the escape sequences that draw one
 * frame over the last. liveFrame shows the latest session: a title, the current step, a row per
 * file with a bar, then error codes and earlier sessions. It cuts each row to the width, because
 * redrawFrame goes back up by the number of rows drawn before, which is right only if no row
 * wraps. Nothing is printed or remembered here; the caller writes the bytes and keeps the row
 * count.
 */
#include "report/live_view.h"

#include <algorithm>

#include "report/report_format.h"
#include "report/text_report.h"

namespace bootrom_classify {

using namespace zib::telvik::quon;

namespace {

// Columns of `text` on a terminal: escape sequences take none, a UTF-8 character one.
std::size_t columns(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A sequence ends at the first byte from '@' to '~' other than the '[' that opens it: in
    // "\x1b[31m" the skip stops at 'm', and the loop's own step passes it.
    if (text[i] == '\x1b') {
      while (i < text.size() && !(text[i] >= '@' && text[i] <= '~' && text[i] != '[')) ++i;
      continue;
    }
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter is
    // one column.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) ++count;
  }
  return count;
}

// `text` cut to `width` columns (escape sequences kept whole, colours reset when cut).
std::string fit(const std::string& text, std::size_t width) {
  if (columns(text) <= width) return text;
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      const std::size_t from = i;
      while (i < text.size() && !(text[i] >= '@' && text[i] <= '~' && text[i] != '[')) ++i;
      // If the sequence has no final byte, the length runs one past the end, and append stops at
      // the end of the text.
      out.append(text, from, i - from + 1);
      continue;
    }
    const bool lead = (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80;
    // The cut comes at the next lead byte, not as soon as the count is reached, so the remaining
    // bytes of the last character are still copied.
    if (lead && count == width) break;
    if (lead) ++count;
    out += text[i];
  }
  // The cut may have dropped the reset that closes a colour, which would then run on into the rows
  // below.
  if (out.find('\x1b') != std::string::npos) out += kColourReset;
  return out;
}

// The reset ends all colours, so painted text should not be put inside other painted text.
std::string paint(const LiveStyle& style, const char* colour, const std::string& text) {
  return style.colour ? colour + text + kColourReset : text;
}

// A file that is done gets a full bar whatever percentage came last, and an unknown percentage
// (negative) an empty one. Cells round down: 47% of 30 cells is 1410 / 100 = 14 filled.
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

// An incomplete file shows its progress only while the session is open; after that nothing more
// can arrive for it, and the outcome's name is shown.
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

// Keeps the end of a long path: with a width of 8, "firmware.bin" becomes "...e.bin". The width
// must be at least 3, or the subtraction wraps; liveFrame gives 6 or more.
std::string fileName(const FileEntry& file, std::size_t width) {
  std::string name = printable(file.path);
  if (name.size() > width) name = "..." + name.substr(name.size() - (width - 3));
  name.resize(width, ' ');
  return name;
}

}  // namespace

// The last message type picks the wording. A file message without a known file, and the types not
// listed, go on to the event check below; an empty string means there is nothing to tell.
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
  // An event is the current step only if it came from the session's last line; an older one is no
  // longer what happens now.
  if (!session.events.empty() && session.events.back().at.line == session.end.line) {
    return describeEvent(session.events.back());
  }
  return "";
}

std::vector<std::string> liveFrame(const DownloadReport& report, const LiveStyle& style) {
  // The floor of 20 also keeps the name column at 20 / 3 = 6 or wider, which fileName relies on.
  const std::size_t width = std::max<std::size_t>(style.width, 20);
  std::vector<std::string> rows;
  const auto& sessions = report.sessions();
  if (sessions.empty()) {
    rows.push_back(fit("Waiting for a download-mode banner (" + std::to_string(report.records()) +
                           " records so far)",
                       width));
    return rows;
  }
  const std::size_t index = sessions.size() - 1;
  const Session& session = sessions.back();
  const bool sessionOpen = session.ended == SessionEnd::Open;
  std::string verdict = verdictName(session.verdict);
  // While the session is open, a new attempt can still turn a failure around.
  if (sessionOpen && session.verdict == Verdict::Failed) verdict += " so far";
  rows.push_back(fit(paint(style, kColourBold, sessionTitle(report, index)) + ": " +
                         paint(style, verdictColour(session.verdict), verdict) + ", " +
                         sessionSpan(session),
                     width));
  rows.push_back(fit("Now: " + currentStep(session), width));

  // Names get at most a third of the width. With 80 columns and a longest path of 20 bytes the bar
  // has 80 - 20 - 32 = 28 cells; a path of 60 bytes is held to 26, which leaves 22.
  std::size_t nameWidth = 8;
  for (const FileEntry& file : session.files) nameWidth = std::max(nameWidth, file.path.size());
  nameWidth = std::min(nameWidth, width / 3);
  // Room for the name, the bar, its state ("100% (try 2)") and some of the last text.
  const std::size_t cells =
      std::clamp<std::size_t>(width > nameWidth + 32 ? width - nameWidth - 32 : 10, 10, 40);
  // The frame must fit the screen, or the terminal scrolls and the next redraw lands too
  // low: the latest files get the rows there are, the ones before them one row together.
  const bool errorsRow = std::any_of(session.events.begin(), session.events.end(),
                                     [](const Event& e) { return e.kind == EventKind::ErrorCode; });
  // Counts the rows already made and the ones added after the files, so a new kind of row has to
  // be counted here too.
  const std::size_t fixedRows = rows.size() + (errorsRow ? 1 : 0) + (index > 0 ? 1 : 0);
  // At least 3 more than the fixed rows gives a room of 2 or more, enough for the summary row and
  // one file.
  const std::size_t height = std::max<std::size_t>(style.height, fixedRows + 3);
  const std::size_t room = height - 1 - fixedRows;  // one row stays for the cursor
  std::size_t first = 0;
  // With 24 rows, 2 of them fixed, the room is 21. For 30 files, first is 30 - 20 = 10: one
  // summary row and the last 20 files fill it exactly.
  if (session.files.size() > room) {
    first = session.files.size() - (room - 1);
    // Indexed by the outcome's value, so the enumerators must run ok, failed, incomplete, as the
    // text below reads them.
    std::size_t counts[3] = {};
    for (std::size_t i = 0; i < first; ++i) ++counts[static_cast<int>(session.files[i].outcome())];
    rows.push_back(fit("  ... " + std::to_string(first) + " files before these: " +
                           std::to_string(counts[0]) + " ok, " + std::to_string(counts[1]) +
                           " failed, " + std::to_string(counts[2]) + " incomplete",
                       width));
  }
  for (std::size_t i = first; i < session.files.size(); ++i) {
    const FileEntry& file = session.files[i];
    std::string row = "  " + fileName(file, nameWidth) + " " + bar(file, cells, style) + " ";
    std::string state = status(file, sessionOpen);
    // Padded so that "7%" and "100%" end in the same column; this comes before painting, since
    // escape bytes would count in the size.
    if (state.size() < 4) state.insert(0, 4 - state.size(), ' ');
    row += paint(style, outcomeColour(file.outcome()), state);
    const Attempt& attempt = file.attempts.back();
    // A last text that is just the percentage is already shown by the state.
    if (!attempt.lastText.empty() && attempt.lastText != std::to_string(attempt.percent) + "%") {
      row += "  " + printable(attempt.lastText);
    }
    rows.push_back(fit(row, width));
  }
  std::string errors;
  for (const Event& event : session.events) {
    if (event.kind != EventKind::ErrorCode) continue;
    errors += (errors.empty() ? "" : ", ") +
              ("E" + printable(event.code) + "," + printable(event.detail)) + " (line " +
              std::to_string(event.at.line) + ")";
  }
  if (!errors.empty())
    rows.push_back(fit("Error codes: " + paint(style, "\x1b[31m", errors), width));
  if (index > 0) {
    std::string earlier = "Earlier:";
    for (std::size_t i = 0; i < index; ++i) {
      earlier += " session " + std::to_string(i + 1) + " " + verdictName(sessions[i].verdict) +
                 (i + 1 < index ? "," : "");
    }
    rows.push_back(fit(earlier, width));
  }
  return rows;
}

// An empty frame only goes up and erases what was there. With no previous rows the move is left
// out, because terminals take a count of 0 as 1.
std::string redrawFrame(std::size_t previousRows, const std::vector<std::string>& frame) {
  std::string out;
  if (previousRows > 0) out += "\x1b[" + std::to_string(previousRows) + "A";
  for (const std::string& row : frame) {
    out += '\r';  // also where the terminal does not add it to a line feed
    out += row;
    // Erases what a longer old row left to the right of the new one.
    out += "\x1b[K\n";
  }
  // From the start of the row: the terminal may have echoed something (a typed ^C) after
  // the last frame, which leaves the cursor inside the row.
  out += "\r\x1b[J";
  return out;
}

}  // namespace bootrom_classify
