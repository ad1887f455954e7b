#include "report_phrases.h"

#include <cmath>

#include "decimal_text.h"
#include "enum_names.h"
#include "shown_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace bootrom_classify {

std::string formatDuration(double seconds) {
  char text[48];
  if (seconds < 0) seconds = 0;
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    // Rounded to whole seconds before it is split, so the seconds part stays below 60: 119.6
    // becomes 120 and then "2 min 00 s".
    const long long whole = std::llround(seconds);
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return text;
}

namespace {

std::string lineRange(std::uint64_t first, std::uint64_t last) {
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

// The length of the decimal number "D+.D+" that `text` starts with, or 0.
std::size_t decimalAtStart(std::string_view text) {
  const auto digits = [&text](std::size_t from) {
    std::size_t to = from;
    while (to < text.size() && text[to] >= '0' && text[to] <= '9') ++to;
    return to - from;
  };
  const std::size_t whole = digits(0);
  // The test against size() comes before text[whole] is read, which keeps the read inside the text
  // when it is digits only.
  if (whole == 0 || whole == text.size() || text[whole] != '.') return 0;
  const std::size_t fraction = digits(whole + 1);
  // For "13.25 x" this is 2 + 1 + 2 = 5; "13." has no fraction and gives 0.
  return fraction == 0 ? 0 : whole + 1 + fraction;
}

}  // namespace

std::string shownTime(std::string_view stamp) {
  const std::size_t seconds = decimalAtStart(stamp);
  // A stamp that does not fit the kernel form in full is returned whole through printable, here
  // and at each later mismatch, so no part of it is lost.
  if (seconds == 0) return printable(stamp);
  std::string_view delta = stamp.substr(seconds);
  if (!delta.empty()) {
    // The delta: blanks, then "0.000100" or "<  0.000100>".
    const std::size_t blanks = delta.find_first_not_of(' ');
    // Zero means that something other than a blank touches the number, as in "13.25Z"; npos means
    // that only blanks follow.
    if (blanks == 0 || blanks == std::string_view::npos) return printable(stamp);
    delta.remove_prefix(blanks);
    // The blanks after '<' are skipped as well. find_first_not_of gives npos when nothing else
    // follows, and the min turns that into the whole length, as remove_prefix must not go past the
    // end.
    if (delta.front() == '<')
      delta.remove_prefix(std::min(delta.find_first_not_of(' ', 1), delta.size()));
    const std::size_t figure = decimalAtStart(delta);
    // After the figure only the end of the text or a single '>' is accepted. "13.250000 0.250000"
    // leaves nothing and is shown as "13.250000 s".
    if (figure == 0 || (delta.substr(figure) != "" && delta.substr(figure) != ">")) {
      return printable(stamp);
    }
  }
  return std::string(stamp.substr(0, seconds)) + " s";
}

std::string sessionSpan(const Session& session) {
  std::string span = lineRange(session.start.line, session.end.line) + " (" +
                     std::to_string(session.lineSpan()) +
                     (session.lineSpan() == 1 ? " line)" : " lines)");
  const auto duration = session.durationSeconds();
  // Stamps at both ends that make no duration (a line between without one, or stamps of
  // two forms): the times are shown, the duration said to be unknown, never guessed.
  if (!duration && (session.start.time.empty() || session.end.time.empty())) return span;
  span += ", " + shownTime(session.start.time) + " to " + shownTime(session.end.time) + ", ";
  span += duration ? formatDuration(*duration) : "duration unknown";
  return span;
}

// A text made by one of the append forms.
template <typename Append, typename... Args>
std::string made(Append append, const Args&... args) {
  std::string text;
  append(text, args...);
  return text;
}

std::string fileLines(const FileEntry& file) { return made(appendFileLines, file); }

void appendFileLines(std::string& out, const FileEntry& file) {
  // front() and back() need at least one attempt in the file.
  const std::uint64_t first = file.attempts.front().start.line;
  const std::uint64_t last = file.attempts.back().end.line;
  appendNumber(out, first);
  if (first == last) return;
  out += '-';
  appendNumber(out, last);
}

std::string progressText(const Attempt& attempt) { return made(appendProgressText, attempt); }

void appendProgressText(std::string& out, const Attempt& attempt) {
  // `out` may already hold the caller's text, so the comparison and the blank below look only at
  // what was added from here on.
  const std::size_t from = out.size();
  // A negative percentage stands for none, and then only the text of the last line is written.
  if (attempt.percent >= 0) {
    appendNumber(out, static_cast<std::uint64_t>(attempt.percent));
    out += '%';
  }
  // A line of a bare "50%" says nothing more.
  if (attempt.lastText.empty() || std::string_view(out).substr(from) == attempt.lastText) return;
  if (out.size() > from) out += ' ';
  appendPrintable(out, attempt.lastText);
}

std::string earlierAttempts(const FileEntry& file) { return made(appendEarlierAttempts, file); }

void appendEarlierAttempts(std::string& out, const FileEntry& file) {
  // Stops before the last attempt. Written as i + 1 < size() so that an empty list does not wrap
  // around.
  for (std::size_t i = 0; i + 1 < file.attempts.size(); ++i) {
    const Attempt& attempt = file.attempts[i];
    if (i > 0) out += ", ";
    out += "attempt ";
    appendNumber(out, i + 1);
    out += ' ';
    out += outcomeName(attempt.outcome());
    out += " at line ";
    // A flagged line of 0 means there is none; the attempt's last line is given instead.
    appendNumber(out, attempt.flaggedLine ? attempt.flaggedLine : attempt.end.line);
  }
  if (file.unlisted > 0) {
    out += ", ";
    appendNumber(out, file.unlisted);
    out += " more not listed";
  }
}

std::string sessionTitle(const DownloadReport& report, std::size_t index) {
  // This index counts only report.sessions(), unlike the one of placeOf, which starts with the
  // ended sessions.
  const Session& session = report.sessions()[index];
  return sessionTitle(report, session.number, session.input);
}

std::string sessionTitle(const DownloadReport& report, std::size_t number, std::size_t input) {
  std::string title = "Session " + std::to_string(number);
  if (report.inputs().size() > 1) title += " of " + printable(report.inputs()[input]);
  return title;
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

constexpr const char* kNotOk = "; not ok: ";

// "/fw/a.bin (failed), /fw/b.bin (incomplete) in b.log and 2 more": the first kNamedFiles
// of `named`, each with its input's name when `inputs` is given, then the rest counted.
std::string notOkList(const std::vector<ReportNotOk::Named>& named, std::size_t count,
                      const std::vector<std::string>* inputs) {
  std::string text;
  const std::size_t shown = std::min(named.size(), FilesNotOk::kNamedFiles);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += named[i].file.path + " (" + outcomeName(named[i].file.outcome) + ")";
    if (inputs) text += " in " + (*inputs)[named[i].input];
  }
  if (count > shown) text += " and " + std::to_string(count - shown) + " more";
  return text;
}

}  // namespace

std::string notOkList(const FilesNotOk& files) {
  std::vector<ReportNotOk::Named> named;
  for (const FilesNotOk::File& file : files.named) named.push_back({file, 0});
  return notOkList(named, files.count(), nullptr);
}

std::string notOkList(const DownloadReport& report, const ReportNotOk& files) {
  return notOkList(files.named, files.count,
                   report.inputs().size() > 1 ? &report.inputs() : nullptr);
}

std::string inputSummary(const InputOutcome& outcome) {
  std::string text = sessionsSummary(outcome);
  if (outcome.lastNotOk.count() > 0) text += kNotOk + notOkList(outcome.lastNotOk);
  if (outcome.problems > 0) text += "; " + counted(outcome.problems, "problem", "problems");
  return text;
}

std::string sessionsSummary(const InputOutcome& outcome) {
  if (!outcome.last) return "no download session";
  std::string text = verdictName(*outcome.last);
  // The last session is named on its own, so it is taken out of a copy of the counts. With 2
  // failed and 2 succeeded sessions, the last one failed, this leaves 1 failed and 2 succeeded.
  VerdictCounts earlier = outcome.sessions;
  --earlier.sessions;
  --earlier.byVerdict[static_cast<std::size_t>(*outcome.last)];
  if (earlier.sessions == 0) return text;
  text += ", after ";
  std::size_t listed = 0;
  for (const Verdict verdict : kVerdictsWorstFirst) {
    const std::size_t n = earlier.of(verdict);
    if (n == 0) continue;
    listed += n;
    // `listed` exceeds `n` from the second verdict on, and equals the total at the last one. For 1
    // failed and 2 succeeded it is 1, then 3 of 3, which puts " and " before "2 succeeded".
    if (listed > n) text += listed == earlier.sessions ? " and " : ", ";
    text += std::to_string(n) + " " + verdictName(verdict);
  }
  return text + (earlier.sessions == 1 ? " session" : " sessions");
}

namespace {

// The headline without the files not ok.
std::string overallStates(const DownloadReport& report) {
  const std::size_t inputs = report.inputs().size();
  if (inputs <= 1) return sessionsSummary(inputs == 1 ? report.inputOutcome(0) : InputOutcome());
  std::array<std::size_t, 4> byState{};
  std::size_t without = 0;
  for (std::size_t i = 0; i < inputs; ++i) {
    const std::optional<Verdict> state = report.inputOutcome(i).last;
    if (state) {
      ++byState[static_cast<std::size_t>(*state)];
    } else {
      ++without;
    }
  }
  std::string text = std::to_string(inputs) + " inputs: ";
  const char* separator = "";
  for (const Verdict verdict : kVerdictsWorstFirst) {
    const std::size_t n = byState[static_cast<std::size_t>(verdict)];
    if (n == 0) continue;
    text += separator + std::to_string(n) + " " + verdictName(verdict);
    separator = ", ";
  }
  if (without > 0) text += separator + std::to_string(without) + " with no download session";
  return text;
}

}  // namespace

ReportNotOk filesNotOk(const DownloadReport& report) {
  ReportNotOk files;
  std::vector<InputOutcome> outcomes;
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    outcomes.push_back(report.inputOutcome(i));
    files.count += outcomes.back().lastNotOk.count();
  }
  for (const Outcome wanted : {Outcome::Failed, Outcome::Incomplete}) {
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      for (FilesNotOk::File& file : outcomes[i].lastNotOk.named) {
        if (files.named.size() == FilesNotOk::kNamedFiles) return files;
        if (file.outcome == wanted) files.named.push_back({std::move(file), i});
      }
    }
  }
  return files;
}

std::string overallSummary(const DownloadReport& report) {
  std::string text = overallStates(report);
  const ReportNotOk files = filesNotOk(report);
  if (files.count > 0) text += kNotOk + notOkList(report, files);
  return text;
}

std::string problemsSummary(const DownloadReport& report) {
  const std::size_t n = report.problems().size();
  if (n == 0) return "";
  return counted(n, "problem", "problems") + ": the report may be incomplete";
}

std::string verdictLine(const DownloadReport& report) {
  std::string line = overallSummary(report);
  // problemsSummary is empty without problems; the test keeps a bare "; " off the end of the line.
  if (!report.problems().empty()) line += "; " + problemsSummary(report);
  return line;
}

std::string printable(std::string_view text) { return made(appendPrintable, text); }

void appendPrintable(std::string& out, std::string_view text) { appendShownText(out, text); }

}  // namespace bootrom_classify
