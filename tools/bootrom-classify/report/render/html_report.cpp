#include "html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "enum_names.h"
#include "enum_text.h"
#include "html_assets.h"
#include "report_phrases.h"
#include "session_runs.h"

namespace bootrom_classify {

namespace {

// The markup characters of `text` as entities, a line feed as a character reference (so
// that a tooltip keeps its lines); other bytes as they are.
void escapeMarkup(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at; (at = text.find_first_of("&<>\"'\n", from)) != std::string::npos;
       from = at + 1) {
    out.append(text, from, at - from);
    switch (text[at]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      default:
        out += "&#39;";
    }
  }
  out.append(text.substr(from));
}

// Text from the capture as HTML shows it, in a text or an attribute: control bytes as
// \xHH (see printable), markup characters as entities.
std::string escaped(std::string_view text) {
  std::string out;
  escapeMarkup(out, printable(text));
  return out;
}

// A long path may wrap after a slash, never inside a name.
std::string breakableAtSlashes(std::string_view path) {
  std::string out = escaped(path);
  for (std::size_t at = out.find('/'); at != std::string::npos; at = out.find('/', at + 6)) {
    out.insert(at + 1, "<wbr>");
  }
  return out;
}

// One decimal, rounded as printf's "%.1f" rounds.
std::string number(double value) {
  char text[32];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

std::string cssName(const char* name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), ' ', '-');
  return out;
}

// Where something happened, as a tooltip says it: "line 12 (10:00:01.500)".
std::string where(const Point& point) {
  std::string text = "line " + std::to_string(point.line);
  if (!point.time.empty()) text += " (" + shownTime(point.time) + ")";
  return text;
}

// How much of a long report the page draws. Up to kAllDrawn sessions, each in full (the
// succeeded ones collapsed); past that, a row per session in a table and the full
// drawing (chart and tables) only for the sessions that did not succeed, the first
// kDrawnBeyond of them: the page then grows by a table row per session.
constexpr std::size_t kAllDrawn = 500;
constexpr std::size_t kDrawnBeyond = 200;

// Where a session is in the report, of one kept or ended: what the page says of it
// beyond its own text.
struct Placed {
  std::size_t index = 0;  // among every session of the report
  std::size_t input = 0;
  std::size_t number = 1;
  Verdict verdict = Verdict::InProgress;
};

Placed placeOf(const DownloadReport& report, std::size_t index) {
  const std::vector<EndedSession>& ended = report.endedSessions();
  if (index < ended.size()) {
    const EndedSession& session = ended[index];
    return {index, session.input, session.number, session.verdict};
  }
  const Session& session = report.sessions()[index - ended.size()];
  return {index, session.input, session.number, session.verdict};
}

// Whether the `index`-th session is drawn in full when the page draws only some: one that
// did not succeed, among the first kDrawnBeyond of those (`notSucceededBefore` the ones
// before it). Known when the session ends.
bool drawnBeyond(Verdict verdict, std::size_t notSucceededBefore) {
  return verdict != Verdict::Succeeded && notSucceededBefore < kDrawnBeyond;
}

class PagePlan {
 public:
  explicit PagePlan(const DownloadReport& report) : sessions(report.sessionCount()) {
    everyOne = sessions <= kAllDrawn;
    for (std::size_t i = 0; i < sessions; ++i) {
      const Verdict verdict = report.sessionVerdict(i);
      if (everyOne || drawnBeyond(verdict, notSucceeded)) drawnOnes.push_back(i);
      notSucceeded += verdict == Verdict::Succeeded ? 0 : 1;
    }
    opened = sessions == 1;
  }

  std::size_t count() const { return sessions; }
  // Whether every session is drawn in full (else the table of sessions lists them all).
  bool everySessionDrawn() const { return everyOne; }
  // The indexes of the sessions drawn in full, in order.
  const std::vector<std::size_t>& drawn() const { return drawnOnes; }
  bool isDrawn(std::size_t index) const {
    return std::binary_search(drawnOnes.begin(), drawnOnes.end(), index);
  }
  std::size_t sessionsNotSucceeded() const { return notSucceeded; }
  // Whether a session is shown open: one that did not succeed, or the page's only one.
  bool open(Verdict verdict) const { return opened || verdict != Verdict::Succeeded; }

 private:
  std::size_t sessions = 0;
  bool everyOne = true;
  bool opened = false;
  std::size_t notSucceeded = 0;
  std::vector<std::size_t> drawnOnes;
};

// The id of a session's place on the page, to link to: "input-1-session-3".
std::string anchorOf(std::size_t input, std::size_t number) {
  return "input-" + std::to_string(input + 1) + "-session-" + std::to_string(number);
}

// The chart's horizontal scale: the seconds from the session's start when every record
// had a time, else its lines (each line one unit wide).
class Axis {
 public:
  struct Tick {
    double offset;
    std::string label;
  };

  explicit Axis(const Session& session) : session(session) {
    const std::optional<double> duration = session.durationSeconds();
    timed = duration.has_value();
    span = timed ? *duration : static_cast<double>(session.lineSpan());
    if (span <= 0) span = 1;
  }

  double x(double offset) const { return kLeft + offset / span * kWidth; }
  double begin(const Point& point) const { return x(offset(point, false)); }
  double end(const Point& point) const { return x(offset(point, true)); }

  // About six ticks at a round step: 1, 2 or 5 times a power of ten (whole minutes for a
  // timed session of minutes to days, whole lines for lines), each label with the
  // decimals its step needs.
  std::vector<Tick> ticks() const {
    const double raw = span / 6;
    double step = 0;
    int decimals = 0;
    if (timed && raw > 30 && raw <= 1440 * 60) {
      for (const double minutes : {1, 2, 5, 10, 15, 30, 60, 120, 240, 480, 720, 1440}) {
        step = minutes * 60;
        if (step >= raw) break;
      }
    } else {
      const int exponent = static_cast<int>(std::floor(std::log10(raw)));
      const double power = std::pow(10.0, exponent);
      for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw * (1 - 1e-9)) break;
      }
      decimals = step < 1 ? std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9))) : 0;
      if (!timed) step = std::max(step, 1.0);
    }
    std::vector<Tick> out;
    const double first =
        timed ? 0 : std::ceil(static_cast<double>(session.start.line) / step) * step;
    const double origin = timed ? 0 : static_cast<double>(session.start.line);
    for (int k = 0;; ++k) {
      const double value = first + k * step;  // not summed up: no error creeps in
      if (value - origin > span + 1e-9) break;
      out.push_back({value - origin, label(value, step, decimals)});
    }
    return out;
  }

  static constexpr double kLeft = 230;
  static constexpr double kWidth = 700;

 private:
  std::string label(double value, double step, int decimals) const {
    if (!timed) return "line " + std::to_string(static_cast<long long>(std::llround(value)));
    char text[40];
    if (value == 0) return "0 s";
    if (step >= 60) {
      std::snprintf(text, sizeof text, "+%lld min", std::llround(value / 60));
    } else {
      std::snprintf(text, sizeof text, "+%.*f s", decimals, value);
    }
    return text;
  }

  double offset(const Point& point, bool atEnd) const {
    if (timed) return session.secondsFromStart(point).value_or(0);
    return static_cast<double>(point.line - session.start.line) + (atEnd ? 1 : 0);
  }

  const Session& session;
  bool timed = false;
  double span = 1;
};

// A session with more files than this has its chart's rows in groups, each with a
// heading: the files of one directory that came one after another, or, when directories
// do not repeat, every ten files.
constexpr std::size_t kGroupedFrom = 20;
constexpr std::size_t kFilesPerBlock = 10;

struct RowGroup {
  std::size_t from = 0;  // files [from, to)
  std::size_t to = 0;
  std::string directory;  // empty: a block of files in order
};

std::string_view directoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::vector<RowGroup> rowGroups(const Session& session) {
  const std::vector<FileEntry>& files = session.files;
  std::vector<RowGroup> groups;
  if (files.size() <= kGroupedFrom) return groups;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view directory = directoryOf(files[i].path);
    if (groups.empty() || groups.back().directory != directory) {
      groups.push_back({i, i, std::string(directory)});
    }
    groups.back().to = i + 1;
  }
  const bool repeat = groups.size() * 4 <= files.size() &&
                      std::none_of(groups.begin(), groups.end(),
                                   [](const RowGroup& group) { return group.directory.empty(); });
  if (repeat) return groups;
  groups.clear();
  for (std::size_t i = 0; i < files.size(); i += kFilesPerBlock) {
    groups.push_back({i, std::min(files.size(), i + kFilesPerBlock), ""});
  }
  return groups;
}

std::string groupHeading(const Session& session, const RowGroup& group) {
  std::size_t failed = 0;
  for (std::size_t i = group.from; i < group.to; ++i) {
    failed += session.files[i].outcome() == Outcome::Failed ? 1 : 0;
  }
  std::string heading =
      group.directory.empty()
          ? "files " + std::to_string(group.from + 1) + "-" + std::to_string(group.to)
          : escaped(group.directory) + " (" + std::to_string(group.to - group.from) + " files)";
  if (failed > 0) heading += " \xe2\x80\x94 " + std::to_string(failed) + " failed";
  return heading;
}

// A tooltip's lines; the texts from the capture in it are made printable.
std::string attemptTip(const FileEntry& file, std::size_t index) {
  const Attempt& attempt = file.attempts[index];
  std::string tip = printable(file.path) + ", attempt " + std::to_string(index + 1) + " of " +
                    std::to_string(file.tries()) + ": " + outcomeName(attempt.outcome());
  tip += "\nfrom " + where(attempt.start) + " to " + where(attempt.end);
  if (attempt.lastTextLine) {
    tip += "\nline " + std::to_string(attempt.lastTextLine) + ": " + printable(attempt.lastText);
  }
  if (attempt.flaggedLine && attempt.flaggedLine != attempt.lastTextLine) {
    tip += "\nline " + std::to_string(attempt.flaggedLine) + ": " +
           (attempt.succeeded ? "reported success" : "reported failure");
  }
  return tip;
}

std::string eventTip(const Event& event) {
  return where(event.at) + ": " + printable(describeEvent(event));
}

// A tooltip as an attribute's value and as a <title>.
std::string tipMarkup(const std::string& tip) {
  std::string out;
  escapeMarkup(out, tip);
  return out;
}

void appendMarker(std::string& out, const Axis& axis, const Event& event, double top,
                  double axisY) {
  const double x = axis.begin(event.at) + 3;
  const std::string tip = tipMarkup(eventTip(event));
  out += "<g class=\"marker\" data-kind=\"" + std::string(eventKindName(event.kind)) +
         "\" data-line=\"" + std::to_string(event.at.line) + "\" data-tip=\"" + tip + "\">";
  out += "<title>" + tip + "</title>";
  out += "<line x1=\"" + number(x) + "\" y1=\"" + number(top) + "\" x2=\"" + number(x) +
         "\" y2=\"" + number(axisY) + "\"/>";
  const std::string cx = number(x), cy = number(axisY);
  switch (event.kind) {
    case EventKind::ErrorCode:
      out += "<path d=\"M" + cx + " " + number(axisY - 7) + " l7 7 l-7 7 l-7 -7 z\"/>";
      break;
    case EventKind::DeepSleepEnter:
    case EventKind::DeepSleepLeave:
      out += "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"6\"/>";
      break;
    default:
      out += "<path d=\"M" + cx + " " + number(axisY - 7) + " l7 13 l-14 0 z\"/>";
      break;
  }
  out += "</g>";
}

// The row's label: the path, or within a directory's group the name alone; clipped at
// the front to fit beside the chart.
std::string rowLabel(const FileEntry& file, bool inDirectory) {
  std::string label = file.path;
  if (inDirectory) label = label.substr(directoryOf(label).size());
  if (label.size() > 30) label = "..." + label.substr(label.size() - 27);
  return escaped(label);
}

void appendRow(std::string& out, const Axis& axis, const FileEntry& file, double y, double height,
               bool inDirectory) {
  out += "<g class=\"row\" data-file=\"" + escaped(file.path) + "\" data-outcome=\"" +
         outcomeName(file.outcome()) + "\">";
  out += "<text class=\"label\" x=\"12\" y=\"" + number(y + height / 2 + 5) + "\">" +
         rowLabel(file, inDirectory) + "</text>";
  const double barHeight = height - 14 < 12 ? height - 8 : height - 14;
  for (std::size_t a = 0; a < file.attempts.size(); ++a) {
    const Attempt& attempt = file.attempts[a];
    const double x0 = axis.begin(attempt.start);
    const double x1 = std::max(axis.end(attempt.end), x0 + 6);
    const std::string tip = tipMarkup(attemptTip(file, a));
    out += "<rect class=\"bar\" data-outcome=\"" + std::string(outcomeName(attempt.outcome())) +
           "\" data-attempt=\"" + std::to_string(a + 1) + "\" data-tip=\"" + tip + "\" x=\"" +
           number(x0) + "\" y=\"" + number(y + (height - barHeight) / 2) + "\" width=\"" +
           number(x1 - x0) + "\" height=\"" + number(barHeight) + "\"><title>" + tip +
           "</title></rect>";
  }
  out += "</g>";
}

constexpr double kTop = 4;
constexpr double kTicksHeight = 24;

// The chart: the axis's labels in a strip of their own that stays in sight (sticky) over
// a long chart, beside the session's name ("Session 3"), then the rows of files, grouped when there
// are many, and the events on the axis below them.
void appendTimeline(std::string& out, const Session& session, const std::string& name) {
  const Axis axis(session);
  const std::vector<Axis::Tick> ticks = axis.ticks();
  const std::vector<RowGroup> groups = rowGroups(session);
  const double rowHeight = groups.empty() ? 32 : 24;
  const double groupHeight = 22;
  const double rows = static_cast<double>(std::max<std::size_t>(session.files.size(), 1));
  const double axisY = kTop + rows * rowHeight + groupHeight * groups.size() + 12;
  const double height = axisY + 16;

  out += "<div class=\"chart\"><svg class=\"ticks\" viewBox=\"0 0 960 " + number(kTicksHeight) +
         "\" aria-hidden=\"true\"><text class=\"title\" x=\"12\" y=\"17\">" + name + "</text>";
  for (const Axis::Tick& tick : ticks) {
    out += "<text x=\"" + number(axis.x(tick.offset)) + "\" y=\"17\" text-anchor=\"middle\">" +
           tick.label + "</text>";
  }
  out += "</svg><svg class=\"timeline\" viewBox=\"0 0 960 " + number(height) +
         "\" role=\"img\" aria-label=\"timeline of the session's files\">";
  for (const Axis::Tick& tick : ticks) {
    const std::string x = number(axis.x(tick.offset));
    out += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + number(kTop) + "\" x2=\"" + x +
           "\" y2=\"" + number(axisY) + "\"/>";
  }
  double y = kTop;
  std::size_t group = 0;
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    const bool inDirectory = group < groups.size() && !groups[group].directory.empty();
    if (group < groups.size() && groups[group].from == i) {
      out += "<g class=\"group\"><rect class=\"group-band\" x=\"0\" y=\"" + number(y) +
             "\" width=\"960\" height=\"" + number(groupHeight - 2) +
             "\" rx=\"3\"/><text class=\"group-label\" x=\"12\" y=\"" + number(y + 15) + "\">" +
             groupHeading(session, groups[group]) + "</text></g>";
      y += groupHeight;
    }
    if (i % 2 == 0) {
      out += "<rect class=\"stripe\" x=\"0\" y=\"" + number(y) + "\" width=\"960\" height=\"" +
             number(rowHeight) + "\"/>";
    }
    appendRow(out, axis, session.files[i], y, rowHeight, inDirectory);
    y += rowHeight;
    if (group < groups.size() && groups[group].to == i + 1) ++group;
  }
  out += "<line class=\"axis\" x1=\"" + number(Axis::kLeft) + "\" y1=\"" + number(axisY) +
         "\" x2=\"" + number(Axis::kLeft + Axis::kWidth) + "\" y2=\"" + number(axisY) + "\"/>";
  if (!session.events.empty()) {
    out += "<text class=\"label\" x=\"12\" y=\"" + number(axisY + 5) + "\">events</text>";
  }
  for (const Event& event : session.events) appendMarker(out, axis, event, kTop, axisY);
  out += "</svg></div>";
}

const char* const kLegend =
    "<div class=\"legend\"><span class=\"l-ok\">ok</span><span class=\"l-failed\">failed</span>"
    "<span class=\"l-incomplete\">incomplete</span><span class=\"l-error\">error code</span>"
    "<span class=\"l-reboot\">reboot or restart request</span>"
    "<span class=\"l-sleep\">deep sleep</span></div>";

void appendFileTable(std::string& out, const Session& session) {
  if (session.fileCount() == 0) {
    out += "<p class=\"none\">No file was written in this session.</p>";
    return;
  }
  const bool retries = std::any_of(session.files.begin(), session.files.end(),
                                   [](const FileEntry& file) { return file.retried() > 0; });
  out +=
      "<table class=\"files\"><thead><tr><th>File</th><th>Kind</th><th>Attempts</th>"
      "<th>Last progress</th><th>Outcome</th><th>Lines</th>";
  out += retries ? "<th>Earlier attempts</th>" : "";
  out += "</tr></thead><tbody>";
  for (const FileEntry& file : session.files) {
    const char* outcome = outcomeName(file.outcome());
    out += "<tr data-outcome=\"" + std::string(outcome) + "\"><td class=\"path\">" +
           breakableAtSlashes(file.path) + "</td><td class=\"kind\">" +
           (file.kind == FileKind::Unannounced ? "no upload line" : fileKindName(file.kind)) +
           "</td><td class=\"num\">" + std::to_string(file.tries()) + "</td><td>" +
           escaped(progressText(file.attempts.back())) +
           "</td><td class=\"outcome\"><span class=\"badge o-" + outcome + "\">" + outcome +
           "</span></td><td class=\"lines\">" + fileLines(file) + "</td>";
    if (retries) out += "<td>" + escaped(earlierAttempts(file)) + "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>";
  if (session.unlistedFiles > 0) {
    out += "<p class=\"none\" id=\"files-not-listed\">" + std::to_string(session.unlistedFiles) +
           " more files ended ok (" + std::to_string(session.unlistedAttempts) +
           " attempts) and are not listed.</p>";
  }
}

void appendEventRows(std::string& out, const std::vector<Event>& events);

void appendEventTable(std::string& out, const std::vector<Event>& events,
                      const std::array<std::size_t, 6>& unlisted) {
  out += "<h3>Error codes and events</h3>";
  if (events.empty()) {
    out += "<p class=\"none\">None.</p>";
    return;
  }
  appendEventRows(out, events);
  const std::size_t errors = unlistedErrorCodes(unlisted);
  const std::size_t others = unlistedOtherEvents(unlisted);
  if (errors + others > 0) {
    out += "<p class=\"none\">" + std::to_string(errors) + " more error codes and " +
           std::to_string(others) + " more events are not listed.</p>";
  }
}

void appendEventRows(std::string& out, const std::vector<Event>& events) {
  const bool timed = std::any_of(events.begin(), events.end(),
                                 [](const Event& event) { return !event.at.time.empty(); });
  out += "<table class=\"events\"><thead><tr><th>Line</th>";
  out += timed ? "<th>Time</th>" : "";
  out += "<th>What</th></tr></thead><tbody>";
  for (const Event& event : events) {
    out += "<tr data-kind=\"" + std::string(eventKindName(event.kind)) + "\"><td>" +
           std::to_string(event.at.line) + "</td>";
    if (timed) out += "<td>" + escaped(shownTime(event.at.time)) + "</td>";
    out += "<td>" + escaped(describeEvent(event)) + "</td></tr>";
  }
  out += "</tbody></table>";
}

// "4 files", "12 files, 1 failed, 2 incomplete".
std::string fileCounts(const Session& session) {
  std::size_t failed = 0, incomplete = 0;
  for (const FileEntry& file : session.files) {
    failed += file.outcome() == Outcome::Failed ? 1 : 0;
    incomplete += file.outcome() == Outcome::Incomplete ? 1 : 0;
  }
  const std::size_t n = session.fileCount();
  std::string text = std::to_string(n) + (n == 1 ? " file" : " files");
  if (failed > 0) text += ", " + std::to_string(failed) + " failed";
  if (incomplete > 0) text += ", " + std::to_string(incomplete) + " incomplete";
  return text;
}

// A session's section up to its title, which needs its place and the whole report.
void appendSectionHead(std::string& out, const DownloadReport& report, const Placed& place,
                       const PagePlan& plan) {
  out += "<section class=\"session\" data-session=\"" + std::to_string(place.index + 1) +
         "\" id=\"" + anchorOf(place.input, place.number) + "\" data-verdict=\"" +
         verdictName(place.verdict) + "\">";
  out += plan.open(place.verdict) ? "<details open>" : "<details>";
  out += "<summary><h2>" + escaped(sessionTitle(report, place.number, place.input));
}

// The rest of the section, from the session alone.
void appendSectionBody(std::string& out, const Session& session) {
  const std::string verdict = cssName(verdictName(session.verdict));
  out +=
      " <span class=\"badge v-" + verdict + "\">" + verdictName(session.verdict) + "</span></h2>";
  out += "<span class=\"meta\">" + escaped(sessionSpan(session));
  out += session.banner ? " &middot; download mode at " + escaped(where(*session.banner))
                        : std::string(" &middot; began before the capture");
  if (session.shell) out += " &middot; download shell at " + escaped(where(*session.shell));
  if (session.ended == SessionEnd::NextSession) out += " &middot; ended by the next session";
  out += " &middot; " + fileCounts(session) + "</span></summary>";
  appendTimeline(out, session, "Session " + std::to_string(session.number));
  out += kLegend;
  appendFileTable(out, session);
  appendEventTable(out, session.events, session.unlistedEvents);
  out += "</details></section>";
}

// A row of the table of every session: its title (a link to its place), verdict, lines
// and times, files and the files that did not end ok (the first few). The head is of
// its place, the body of the session alone.
void appendRowHead(std::string& out, const DownloadReport& report, const Placed& place,
                   const PagePlan& plan) {
  const std::string anchor = anchorOf(place.input, place.number);
  const char* verdict = verdictName(place.verdict);
  out += plan.isDrawn(place.index) ? "<tr" : "<tr id=\"" + anchor + "\"";
  out += " data-verdict=\"" + std::string(verdict) + "\"><td><a href=\"#" + anchor + "\">" +
         escaped(sessionTitle(report, place.number, place.input));
}

void appendRowBody(std::string& out, const Session& session) {
  constexpr std::size_t kNamed = 3;
  const char* verdict = verdictName(session.verdict);
  out += "</a></td><td><span class=\"badge v-" + cssName(verdict) + "\">" + verdict +
         "</span></td><td>" + escaped(sessionSpan(session)) + "</td><td class=\"num\">" +
         std::to_string(session.fileCount()) + "</td><td>";
  std::size_t named = 0, unnamed = 0;
  for (const FileEntry& file : session.files) {
    if (file.outcome() == Outcome::Ok) continue;
    if (named == kNamed) {
      ++unnamed;
      continue;
    }
    out += named++ ? ", " : "";
    out += "<span class=\"path\">" + breakableAtSlashes(file.path) + "</span> (" +
           outcomeName(file.outcome()) + ")";
  }
  if (unnamed > 0) out += " and " + std::to_string(unnamed) + " more";
  out += "</td></tr>";
}

// The section of the `index`-th session, or its row: of a kept session made now, of an
// ended one copied from the spill after its head.
void writeSection(const DownloadReport& report, std::size_t index, const PagePlan& plan,
                  std::string& text, const std::function<void(std::string_view)>& write) {
  const Placed place = placeOf(report, index);
  appendSectionHead(text, report, place, plan);
  const std::size_t ended = report.endedSessions().size();
  if (index >= ended) {
    appendSectionBody(text, report.sessions()[index - ended]);
    return;
  }
  write(text);
  text.clear();
  report.spill()->copy(report.endedSessions()[index].text, write);
}

// `rowsOpen` is set once the run's opening tags have gone out with the text: only an
// ended session's row is written here, in the middle of its run, and then on the calling
// thread alone.
void writeRow(const DownloadReport& report, std::size_t index, const PagePlan& plan,
              std::string& text, const std::function<void(std::string_view)>& write,
              bool& rowsOpen) {
  const Placed place = placeOf(report, index);
  appendRowHead(text, report, place, plan);
  const std::size_t ended = report.endedSessions().size();
  if (index >= ended) {
    appendRowBody(text, report.sessions()[index - ended]);
    return;
  }
  rowsOpen = true;
  write(text);
  text.clear();
  report.spill()->copy(report.endedSessions()[index].row, write);
}

const char* const kSessionColumns =
    "<colgroup><col class=\"c-title\"><col class=\"c-verdict\"><col class=\"c-span\">"
    "<col class=\"c-files\"><col></colgroup>";

const char* verdictHeadline(Verdict verdict, bool any, bool trouble) {
  static const char* const headlines[] = {"Download succeeded", "Download failed",
                                          "Download incomplete", "Download in progress"};
  static const char* const troubled[] = {"Download succeeded, but not everything was read",
                                         "Download failed", "Download incomplete",
                                         "Download in progress"};
  if (!any) return trouble ? "No download found, and not everything was read" : "No download found";
  return textOf(trouble ? troubled : headlines, verdict);
}

const char* verdictMark(Verdict verdict, bool any, bool trouble) {
  static const char* const marks[] = {"&#10003;", "&#10007;", "!", "!"};
  if (trouble && verdict == Verdict::Succeeded) return "!";
  return any ? textOf(marks, verdict) : "?";
}

std::string inputName(const std::string& name) { return name.empty() ? "(standard input)" : name; }

std::string inputList(const DownloadReport& report) {
  std::string list;
  for (const std::string& name : report.inputs()) {
    if (!list.empty()) list += ", ";
    list += inputName(name);
  }
  return list;
}

// The headline: the state of the run (never that of success over trouble), with several
// inputs the state of each, an input without a download session named too.
void appendHeadline(std::string& out, const DownloadReport& report) {
  const bool any = anySession(report);
  const bool trouble = !report.problems().empty();
  const Verdict verdict = overallVerdict(report);
  std::string look = any ? cssName(verdictName(verdict)) : "none";
  if (trouble && (!any || verdict == Verdict::Succeeded)) look = "trouble";
  out += "<header id=\"verdict\" class=\"v-" + look + "\" data-verdict=\"" +
         (any ? verdictName(verdict) : "none") + "\" data-problems=\"" +
         std::to_string(report.problems().size()) + "\"><div class=\"mark\">" +
         verdictMark(verdict, any, trouble) + "</div><div><h1>" +
         verdictHeadline(verdict, any, trouble) + "</h1><p>" + escaped(verdictLine(report));
  if (report.inputs().size() == 1) out += " &middot; " + escaped(inputList(report));
  out += "</p>";
  if (report.inputs().size() > 1) {
    out += "<ul class=\"inputs\">";
    for (std::size_t i = 0; i < report.inputs().size(); ++i) {
      const InputOutcome outcome = report.inputOutcome(i);
      out += "<li data-input=\"" + std::to_string(i + 1) + "\" data-state=\"" +
             (outcome.last ? verdictName(*outcome.last) : "none") + "\"><b>" +
             escaped(inputName(report.inputs()[i])) + "</b>: " + escaped(inputSummary(outcome)) +
             "</li>";
    }
    out += "</ul>";
  }
  out += "</div></header>";
}

// What was not read: each problem of the run.
void appendProblems(std::string& out, const DownloadReport& report) {
  if (report.problems().empty()) return;
  out += "<section id=\"problems\" role=\"alert\"><h2>" + escaped(problemsSummary(report)) +
         "</h2><ul>";
  for (const ReportProblem& problem : report.problems()) {
    out += "<li>" + escaped(problem.message) + "</li>";
  }
  out +=
      "</ul><p>The verdict above is that of what was read; what these say was not read is "
      "not in this report.</p></section>";
}

void appendChip(std::string& out, const Placed& session) {
  const char* verdict = verdictName(session.verdict);
  out += "<a class=\"chip v-" + cssName(verdict) + "\" data-verdict=\"" + verdict + "\" href=\"#" +
         anchorOf(session.input, session.number) + "\" title=\"Session " +
         std::to_string(session.number) + ": " + verdict + "\">" + std::to_string(session.number) +
         "</a>";
}

// The index: per input its state and its sessions drawn on the page, each a link; the
// filter. With one input and one session there is nothing to find.
void appendIndex(std::string& out, const DownloadReport& report, const PagePlan& plan) {
  if (plan.count() <= 1 && report.inputs().size() <= 1) return;
  out +=
      "<nav id=\"index\" aria-label=\"sessions\"><h2>Sessions<label class=\"filter\" hidden>"
      "<input type=\"checkbox\" id=\"failed-only\"> failed sessions only</label></h2>";
  std::size_t next = 0;  // into plan.drawn(); sessions come in input order
  for (std::size_t input = 0; input < report.inputs().size(); ++input) {
    const InputOutcome outcome = report.inputOutcome(input);
    out += "<div class=\"input\" data-input=\"" + std::to_string(input + 1) + "\"><h3>" +
           escaped(inputName(report.inputs()[input])) + " <span class=\"state\">" +
           escaped(inputSummary(outcome)) + "</span>";
    if (!plan.everySessionDrawn() && outcome.sessions.sessions > 0) {
      out += " &middot; <a href=\"#input-" + std::to_string(input + 1) +
             "-session-1\">its row in the table of sessions</a>";
    }
    out += "</h3><p class=\"chips\">";
    for (; next < plan.drawn().size(); ++next) {
      const Placed place = placeOf(report, plan.drawn()[next]);
      if (place.input != input) break;
      appendChip(out, place);
    }
    out += "</p></div>";
  }
  out += "</nav>";
}

// Past kAllDrawn sessions: what the page leaves out, and where it is.
void appendLeftOut(std::string& out, const PagePlan& plan) {
  if (plan.everySessionDrawn()) return;
  const std::size_t drawn = plan.drawn().size();
  const std::size_t left = plan.sessionsNotSucceeded() - drawn;
  out += "<p class=\"left-out\" id=\"left-out\" data-drawn=\"" + std::to_string(drawn) +
         "\" data-left-out=\"" + std::to_string(left) + "\">" + std::to_string(plan.count()) +
         " sessions, more than the " + std::to_string(kAllDrawn) +
         " this page draws: each has a row in the <a href=\"#sessions\">table of sessions</a> "
         "at the end, and of the " +
         std::to_string(plan.sessionsNotSucceeded()) + " that did not succeed, the first " +
         std::to_string(drawn) + " are drawn in full below";
  if (left > 0) {
    out += "; the charts and tables of " + std::to_string(left) + " more are left out";
  }
  out += ". The JSON report (<code>--report json</code>) has every session in full.</p>";
}

}  // namespace

namespace {

// Where the page stands, for the text that ends it when memory runs out while it is made.
struct PageState {
  bool inSessionTable = false;  // section#sessions is open
  bool inRows = false;          // and one of its blocks of rows
};

const char* const kCutShortPage =
    "<p class=\"cut-short\" id=\"cut-short\" role=\"alert\">This report is cut short: "
    "memory ran out, and only what was read before that is here.</p>";

void writePage(const DownloadReport& report, unsigned threads,
               const std::function<void(std::string_view)>& write, PageState& state) {
  const PagePlan plan(report);
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"
      "<title>Firmware download report: " +
      escaped(inputList(report)) + "</title><style>" + kHtmlReportStyle +
      "</style></head><body><main>";
  appendHeadline(head, report);
  appendProblems(head, report);
  appendIndex(head, report, plan);
  appendLeftOut(head, plan);
  write(head);

  // Sessions read from the spill are written on this thread, in order.
  if (!report.endedSessions().empty()) threads = 1;
  const std::vector<std::size_t>& drawn = plan.drawn();
  writeSessionRuns(
      drawn.size(), threads,
      [&](std::string& text, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) writeSection(report, drawn[i], plan, text, write);
      },
      write);

  if (!plan.everySessionDrawn()) {
    write("<section id=\"sessions\"><h2>Every session</h2><table class=\"sessions\">" +
          std::string(kSessionColumns) +
          "<thead><tr><th>Session</th><th>Verdict</th><th>Lines and times</th><th>Files</th>"
          "<th>Files not ok</th></tr></thead></table>");
    state.inSessionTable = true;
    // A block of rows per run: each laid out by the browser only when it comes in sight.
    writeSessionRuns(
        plan.count(), threads,
        [&](std::string& text, std::size_t from, std::size_t to) {
          text += "<div class=\"rows\"><table class=\"sessions\">";
          text += kSessionColumns;
          text += "<tbody>";
          for (std::size_t i = from; i < to; ++i) {
            writeRow(report, i, plan, text, write, state.inRows);
          }
          text += "</tbody></table></div>";
        },
        [&](std::string_view run) {
          write(run);
          state.inRows = false;  // the run's text ends with its closing tags
        });
    write("</section>");
    state.inSessionTable = false;
  }

  std::string tail;
  if (report.recordsOutsideSessions() > 0) {
    tail += "<section class=\"outside\"><h3>Outside any download session: " +
            std::to_string(report.recordsOutsideSessions()) + " record(s)</h3>";
    appendEventTable(tail, report.strayEvents(), report.unlistedStrayEvents());
    tail += "</section>";
  }
  if (!report.complete()) tail += kCutShortPage;
  tail += "<footer>" + std::to_string(report.records()) +
          " boot-ROM records read.<details><summary>How the verdict is decided</summary><p>"
          "A session runs from a download-mode banner to the next one or the end of the "
          "capture. Each upload line starts an attempt of its file; progress lines belong to "
          "the file whose path ends in their tag. An attempt is ok when its last flagged line "
          "succeeded, failed when it failed, incomplete without one; a file ends as its last "
          "attempt. A session failed when a file ended failed, is unfinished when a file ended "
          "incomplete or none was written, and succeeded otherwise. An input's state is that "
          "of its last session.</p></details></footer>";
  tail += "</main><div id=\"tip\" role=\"tooltip\"></div><script>";
  tail += kHtmlReportScript;
  tail += "</script></body></html>\n";
  write(tail);
}

}  // namespace

bool writeHtmlReport(const DownloadReport& report, unsigned threads,
                     const std::function<void(std::string_view)>& write) {
  PageState state;
  try {
    writePage(report, threads, write, state);
  } catch (const std::bad_alloc&) {
    if (state.inRows) write("</tbody></table></div>");
    if (state.inSessionTable) write("</section>");
    write(kCutShortPage);
    write("</main></body></html>\n");
    return false;
  }
  return true;
}

namespace {

// Spills each session's section while the page may draw it (see PagePlan, which the
// counts here follow) and its row in the table of sessions.
class HtmlOutlet : public SessionOutlet {
 public:
  SessionRenderer anywhere() const override { return {}; }
  void take(const Session* session, std::string&&, EndedSession& ended,
            SessionSpill& spill) override {
    text.clear();
    ended.detailed = index < kAllDrawn || drawnBeyond(session->verdict, notSucceeded);
    if (ended.detailed) {
      appendSectionBody(text, *session);
      ended.text = spill.append(text);
      text.clear();
    }
    appendRowBody(text, *session);
    ended.row = spill.append(text);
    ++index;
    notSucceeded += session->verdict == Verdict::Succeeded ? 0 : 1;
  }

 private:
  std::size_t index = 0;
  std::size_t notSucceeded = 0;
  std::string text;
};

}  // namespace

std::shared_ptr<SessionOutlet> htmlSessionOutlet() { return std::make_shared<HtmlOutlet>(); }

void appendHtmlReport(std::string& out, const DownloadReport& report) {
  writeHtmlReport(report, 1, [&out](std::string_view text) { out += text; });
}

}  // namespace bootrom_classify
