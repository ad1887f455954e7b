/*
 * Writes a download report as one self-contained HTML page, with its style sheet and script inside
 * it. The page goes out in three steps: the head with the overall verdict, then the sessions,
 * which writeSessionRuns renders in ranges, then the tail with stray events, the footer and the
 * script. Each session becomes an SVG timeline, a legend, a table of files and a table of events.
 * Text taken from the capture passes through escaped() on its way into the markup, while the
 * helpers that compose tips and places return plain text.
 */
#include "report/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "report/enum_text.h"
#include "report/report_format.h"
#include "report/session_runs.h"

namespace bootrom_classify {

namespace {

// The class names and data attributes used here are the ones the functions below write, so a
// renamed outcome, verdict or event kind has to change in both places. Verdict classes start with
// v-, outcome classes with o- and legend classes with l-. The print rules hide the tooltip and the
// footer's explanation, and keep a session on one page where it fits.
const char* const kStyle = R"css(
:root { --ok: #23985a; --failed: #d43d3d; --incomplete: #e39d14; --ink: #1d2330;
  --muted: #5d6677; --line: #dde1e8; --paper: #ffffff; --back: #f3f5f8; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--back); color: var(--ink);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 1060px; margin: 0 auto; padding: 24px 20px 40px; }
#verdict { display: flex; align-items: center; gap: 18px; padding: 18px 22px;
  border-radius: 12px; color: #fff; background: var(--muted); margin-bottom: 22px; }
#verdict.v-succeeded { background: var(--ok); }
#verdict.v-failed { background: var(--failed); }
#verdict.v-incomplete, #verdict.v-in-progress { background: var(--incomplete); }
#verdict .mark { font-size: 40px; line-height: 1; font-weight: 700; }
#verdict h1 { margin: 0; font-size: 26px; }
#verdict p { margin: 2px 0 0; opacity: .92; }
section.session { background: var(--paper); border: 1px solid var(--line); border-radius: 12px;
  padding: 18px 22px 20px; margin-bottom: 22px; }
section.session h2 { margin: 0 0 4px; font-size: 20px; display: flex; gap: 12px;
  align-items: center; }
.badge { font-size: 13px; font-weight: 600; padding: 2px 10px; border-radius: 999px;
  color: #fff; background: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
.badge.v-succeeded, .badge.o-ok { background: var(--ok); }
.badge.v-failed, .badge.o-failed { background: var(--failed); }
.badge.v-incomplete, .badge.v-in-progress, .badge.o-incomplete { background: var(--incomplete); }
.meta { color: var(--muted); margin: 0 0 12px; }
svg.timeline { width: 100%; height: auto; display: block; margin: 6px 0 4px; }
svg.timeline text { font-size: 12px; fill: var(--ink); }
svg.timeline .label { font-size: 13px; }
svg.timeline .tick text { fill: var(--muted); font-size: 11px; }
svg.timeline .grid { stroke: var(--line); stroke-width: 1; }
svg.timeline .axis { stroke: #9aa3b2; stroke-width: 1.5; }
svg.timeline .stripe { fill: #f7f8fb; }
rect.bar { rx: 4; ry: 4; stroke: rgba(0,0,0,.18); }
rect.bar[data-outcome="ok"] { fill: var(--ok); }
rect.bar[data-outcome="failed"] { fill: var(--failed); }
rect.bar[data-outcome="incomplete"] { fill: var(--incomplete);
  fill-opacity: .85; stroke-dasharray: 4 2; stroke: #9b6a00; }
rect.bar:hover, .marker:hover { filter: brightness(1.12); cursor: default; }
.marker line { stroke-width: 1; stroke-dasharray: 3 3; }
.marker[data-kind="error_code"] { fill: var(--failed); stroke: var(--failed); }
.marker[data-kind="reboot"], .marker[data-kind="reset_key_request"],
.marker[data-kind="power_switch_request"] { fill: #2f6fd6; stroke: #2f6fd6; }
.marker[data-kind="deep_sleep_in"], .marker[data-kind="deep_sleep_out"] {
  fill: #7b4fc9; stroke: #7b4fc9; }
.legend { display: flex; flex-wrap: wrap; gap: 16px; color: var(--muted); font-size: 13px;
  margin: 2px 0 14px; }
.legend span::before { content: ""; display: inline-block; width: 14px; height: 10px;
  border-radius: 3px; margin-right: 6px; vertical-align: -1px; background: currentColor; }
.legend .l-ok { color: var(--ok); } .legend .l-failed { color: var(--failed); }
.legend .l-incomplete { color: var(--incomplete); } .legend .l-error { color: var(--failed); }
.legend .l-reboot { color: #2f6fd6; } .legend .l-sleep { color: #7b4fc9; }
.legend span { color: var(--muted); }
.legend span.l-ok::before { background: var(--ok); }
.legend span.l-failed::before { background: var(--failed); }
.legend span.l-incomplete::before { background: var(--incomplete); }
.legend span.l-error::before { background: var(--failed); width: 10px; transform: rotate(45deg); }
.legend span.l-reboot::before { background: #2f6fd6; width: 10px; }
.legend span.l-sleep::before { background: #7b4fc9; width: 10px; border-radius: 50%; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
table.events { width: auto; min-width: 50%; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid var(--line);
  vertical-align: top; }
th { color: var(--muted); font-weight: 600; font-size: 12px; text-transform: uppercase;
  letter-spacing: .04em; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.path { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 13px; }
td.kind, td.lines, td.outcome { white-space: nowrap; }
h3 { font-size: 14px; margin: 16px 0 4px; color: var(--muted); text-transform: uppercase;
  letter-spacing: .04em; }
.none { color: var(--muted); font-style: italic; }
footer { color: var(--muted); font-size: 13px; }
footer details { margin-top: 6px; }
#tip { position: fixed; pointer-events: none; background: #1d2330; color: #fff;
  padding: 6px 9px; border-radius: 6px; font-size: 12.5px; white-space: pre-line;
  max-width: 420px; box-shadow: 0 4px 14px rgba(0,0,0,.25); display: none; z-index: 10; }
@media print {
  body { background: #fff; font-size: 12px; }
  main { max-width: none; padding: 0; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  section.session { break-inside: avoid; border: 1px solid #bbb; }
  #tip { display: none !important; }
  footer details { display: none; }
}
)css";

// Runs as soon as the browser reads it, so it has to stand behind the tooltip element and the
// sessions it looks up. Tips are set as textContent, so markup in them is shown and not
// interpreted. Rows of the chart and of the file table are paired by position alone, which works
// because both are written from session.files in the same order. The attribute set at the end
// tells an observer of the page that all handlers are in place.
const char* const kScript = R"js(
(function () {
  'use strict';
  var tip = document.getElementById('tip');
  var shown = null;
  function place(event) {
    var x = event.clientX + 14, y = event.clientY + 14;
    var box = tip.getBoundingClientRect();
    if (x + box.width > window.innerWidth - 8) x = event.clientX - box.width - 14;
    if (y + box.height > window.innerHeight - 8) y = event.clientY - box.height - 14;
    tip.style.left = x + 'px';
    tip.style.top = y + 'px';
  }
  document.querySelectorAll('[data-tip]').forEach(function (element) {
    element.addEventListener('mouseenter', function (event) {
      shown = element;
      tip.textContent = element.getAttribute('data-tip');
      tip.style.display = 'block';
      place(event);
    });
    element.addEventListener('mousemove', place);
    element.addEventListener('mouseleave', function () {
      if (shown === element) tip.style.display = 'none';
    });
  });
  // A row of the table lights up its row of the chart, and the other way round.
  document.querySelectorAll('section.session').forEach(function (section) {
    var rows = section.querySelectorAll('svg .row');
    var lines = section.querySelectorAll('table.files tbody tr');
    lines.forEach(function (line, i) {
      function light(on) {
        if (rows[i]) rows[i].style.opacity = on ? '1' : '';
        rows.forEach(function (row, j) { if (j !== i) row.style.opacity = on ? '.35' : ''; });
        line.style.background = on ? '#eef3fb' : '';
      }
      line.addEventListener('mouseenter', function () { light(true); });
      line.addEventListener('mouseleave', function () { light(false); });
    });
  });
  document.documentElement.setAttribute('data-report-ready', 'true');
})();
)js";

// The text as HTML shows it, in a text or an attribute: control bytes as \xHH (see
// printable), markup characters as entities.
void escape(std::string& out, std::string_view text) {
  // Control bytes are made visible first and the entities put in afterwards, so the ampersands of
  // the entities are not escaped again.
  const std::string shown = printable(text);
  std::size_t from = 0;
  // Copies the stretch before each markup character in one go, then writes its entity and goes on
  // behind it; the append after the loop takes what is left, or the whole text when nothing needed
  // an entity.
  for (std::size_t at; (at = shown.find_first_of("&<>\"'", from)) != std::string::npos;
       from = at + 1) {
    out.append(shown, from, at - from);
    switch (shown[at]) {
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
      // The apostrophe is the one character of the search list without a case of its own. It has
      // to be escaped for text that might stand in an attribute with single quotes.
      default:
        out += "&#39;";
    }
  }
  out.append(shown, from, std::string::npos);
}

std::string escaped(std::string_view text) {
  std::string out;
  escape(out, text);
  return out;
}

// A long path may wrap after a slash, never inside a name.
std::string breakableAtSlashes(std::string_view path) {
  // The escaping comes first, because the break tags put in afterwards must stay markup.
  std::string out = escaped(path);
  // The tag takes the five places after the slash, so the search goes on at + 6. In "a/b" the
  // slash is at 1, the tag fills 2 to 6, and the search goes on at 7, where the b now is.
  for (std::size_t at = out.find('/'); at != std::string::npos; at = out.find('/', at + 6)) {
    out.insert(at + 1, "<wbr>");
  }
  return out;
}

// One decimal, rounded as printf's "%.1f" rounds.
std::string number(double value) {
  // to_chars does not look at the locale, so the decimal mark is a point even where printf would
  // write a comma, which SVG coordinates do not take. For example, 230 becomes "230.0".
  char text[32];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

// A space in a class attribute would split the name into two classes, so "in progress" becomes
// "in-progress", as the style sheet has it.
std::string cssName(const char* name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), ' ', '-');
  return out;
}

std::string where(const Point& point) {
  std::string text = "line " + std::to_string(point.line);
  if (!point.time.empty()) text += " (" + printable(point.time) + ")";
  return text;
}

// The chart's horizontal scale: the session's time when every record had one, else its
// lines (each line one unit wide).
class Axis {
 public:
  // Relies on durationSeconds() having a value only when both ends of the session have their
  // seconds, since these are read here without another check.
  explicit Axis(const Session& session) : timed(session.durationSeconds().has_value()) {
    if (timed) {
      from = *session.start.seconds;
      to = *session.end.seconds;
    } else {
      from = static_cast<double>(session.start.line);
      to = static_cast<double>(session.end.line + 1);
    }
    // A session whose records share one moment would have a span of zero and x() would divide by
    // it; a span of 1 keeps all positions finite and puts that moment at the left edge.
    if (to <= from) to = from + 1;
  }

  // With a scale from 0 to 10, the value 5 lands at 230 + 0.5 * 700 = 580.
  double x(double value) const { return kLeft + (value - from) / (to - from) * kWidth; }
  double begin(const Point& point) const { return x(value(point, false)); }
  double end(const Point& point) const { return x(value(point, true)); }

  // Round steps (1, 2 or 5 times a power of ten) for about six ticks.
  std::vector<double> ticks() const {
    // For a scale from 0 to 50, raw is about 8.3 and power is 1. The factors 1, 2 and 5 fall
    // short, so the step is 10 and the ticks are 0, 10, 20, 30, 40 and 50. The constructor keeps
    // to above from, so the logarithm gets a positive number.
    const double raw = (to - from) / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
      step = factor * power;
      if (step >= raw) break;
    }
    // Lines have no fractions: over a single line the step would come out as 0.2, and several
    // ticks would carry the same line number.
    if (!timed) step = std::max(step, 1.0);
    std::vector<double> values;
    // Starts at the first multiple of the step that is not before the scale. The small allowance
    // keeps the last tick when repeated adding has carried it slightly past the end.
    for (double v = std::ceil(from / step) * step; v <= to + 1e-9; v += step) values.push_back(v);
    return values;
  }

  std::string tickLabel(double value) const {
    // Line ticks fall on whole numbers, as the step is then at least 1, so the cast loses nothing.
    if (!timed) return "line " + std::to_string(static_cast<long long>(value));
    char text[32];
    // Ticks stand on round values of the clock, but the label counts from the start of the
    // session: with a start at 101.5, the tick at 105 reads "+3.5 s".
    std::snprintf(text, sizeof text, "+%g s", value - from);
    return text;
  }

  // The chart is 960 units wide: 230 for the labels on the left, 700 for the scale and 30 left
  // over, so that the label of a tick at the right end is not cut off so soon.
  static constexpr double kLeft = 230;
  static constexpr double kWidth = 700;

 private:
  double value(const Point& point, bool atEnd) const {
    if (timed && point.seconds) return *point.seconds;
    return static_cast<double>(point.line) + (atEnd ? 1 : 0);
  }

  bool timed;
  double from = 0;
  double to = 1;
};

constexpr double kRowHeight = 32;
constexpr double kTop = 8;

// Composes the tip as plain text with line feeds, which the tooltip's pre-line style shows as
// separate lines. The index counts from 0, the text from 1.
std::string attemptTip(const FileEntry& file, std::size_t index) {
  const Attempt& attempt = file.attempts[index];
  std::string tip = file.path + ", attempt " + std::to_string(index + 1) + " of " +
                    std::to_string(file.attempts.size()) + ": " + outcomeName(attempt.outcome());
  tip += "\nfrom " + where(attempt.start) + " to " + where(attempt.end);
  if (attempt.lastTextLine) {
    tip += "\nline " + std::to_string(attempt.lastTextLine) + ": " + attempt.lastText;
  }
  // Left out when the flagged line is the last text line, which the tip already quotes.
  if (attempt.flaggedLine && attempt.flaggedLine != attempt.lastTextLine) {
    tip += "\nline " + std::to_string(attempt.flaggedLine) + ": " +
           (attempt.succeeded ? "reported success" : "reported failure");
  }
  return tip;
}

std::string eventTip(const Event& event) { return where(event.at) + ": " + describeEvent(event); }

// Draws one event as a dashed line from top down to the axis with a symbol on it. The tip is
// written twice: data-tip feeds the script's tooltip, and the title element serves where the
// script does not run.
void appendMarker(std::string& out, const Axis& axis, const Event& event, double top,
                  double axisY) {
  const double x = axis.begin(event.at) + 3;
  const std::string tip = escaped(eventTip(event));
  out += "<g class=\"marker\" data-kind=\"" + std::string(eventKindName(event.kind)) +
         "\" data-line=\"" + std::to_string(event.at.line) + "\" data-tip=\"" + tip + "\">";
  out += "<title>" + tip + "</title>";
  out += "<line x1=\"" + number(x) + "\" y1=\"" + number(top) + "\" x2=\"" + number(x) +
         "\" y2=\"" + number(axisY) + "\"/>";
  const std::string cx = number(x), cy = number(axisY);
  // Each symbol is centred on x at the axis. An error code is a diamond reaching 7 units to each
  // side, a deep sleep event a circle, and the rest a triangle from 7 above the axis to 6 below
  // it. The legend's marks follow the same colours.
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

// SVG paints in document order, so what is written later lies on top: stripes, then grid lines,
// then labels and bars, then the axis and at last the event markers. Moving a step changes what
// covers what.
void appendTimeline(std::string& out, const Session& session) {
  const Axis axis(session);
  // At least one row is reserved, so that a session without files still has room for its event
  // lines. Three files put the axis at 8 + 96 + 12 = 116 and make the chart 156 high.
  const double rows = static_cast<double>(std::max<std::size_t>(session.files.size(), 1));
  const double axisY = kTop + rows * kRowHeight + 12;
  const double height = axisY + 40;
  out += "<svg class=\"timeline\" viewBox=\"0 0 960 " + number(height) +
         "\" role=\"img\" aria-label=\"timeline of the session's files\">";
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    if (i % 2 == 0) {
      out += "<rect class=\"stripe\" x=\"0\" y=\"" + number(kTop + i * kRowHeight) +
             "\" width=\"960\" height=\"" + number(kRowHeight) + "\"/>";
    }
  }
  for (const double tick : axis.ticks()) {
    // The label sits 30 units below the axis, clear of the event symbols that reach across it, and
    // 10 above the lower edge of the chart.
    const std::string x = number(axis.x(tick));
    out += "<g class=\"tick\"><line class=\"grid\" x1=\"" + x + "\" y1=\"" + number(kTop) +
           "\" x2=\"" + x + "\" y2=\"" + number(axisY) + "\"/><text x=\"" + x + "\" y=\"" +
           number(axisY + 30) + "\" text-anchor=\"middle\">" + axis.tickLabel(tick) + "</text></g>";
  }
  for (std::size_t i = 0; i < session.files.size(); ++i) {
    const FileEntry& file = session.files[i];
    const double y = kTop + i * kRowHeight;
    std::string label = file.path;
    // Keeps the end of a long path, where the file's name is: the dots and the last 27 bytes make
    // 30 again. The whole path stays in data-file and in the tips of the bars.
    if (label.size() > 30) label = "..." + label.substr(label.size() - 27);
    // The script finds this group by its class and pairs it with the table row at the same
    // position, so each file needs exactly one, in the order of session.files.
    out += "<g class=\"row\" data-file=\"" + escaped(file.path) + "\" data-outcome=\"" +
           outcomeName(file.outcome()) + "\">";
    out +=
        "<text class=\"label\" x=\"12\" y=\"" + number(y + 21) + "\">" + escaped(label) + "</text>";
    for (std::size_t a = 0; a < file.attempts.size(); ++a) {
      const Attempt& attempt = file.attempts[a];
      const double x0 = axis.begin(attempt.start);
      // A bar is at least 6 units wide, or an attempt that began and ended at the same moment
      // would have no width and could not be seen or pointed at.
      const double x1 = std::max(axis.end(attempt.end), x0 + 6);
      const std::string tip = escaped(attemptTip(file, a));
      out += "<rect class=\"bar\" data-outcome=\"" + std::string(outcomeName(attempt.outcome())) +
             "\" data-attempt=\"" + std::to_string(a + 1) + "\" data-tip=\"" + tip + "\" x=\"" +
             number(x0) + "\" y=\"" + number(y + 7) + "\" width=\"" + number(x1 - x0) +
             "\" height=\"" + number(kRowHeight - 14) + "\"><title>" + tip + "</title></rect>";
    }
    out += "</g>";
  }
  out += "<line class=\"axis\" x1=\"" + number(Axis::kLeft) + "\" y1=\"" + number(axisY) +
         "\" x2=\"" + number(Axis::kLeft + Axis::kWidth) + "\" y2=\"" + number(axisY) + "\"/>";
  if (!session.events.empty()) {
    out += "<text class=\"label\" x=\"12\" y=\"" + number(axisY + 5) + "\">events</text>";
  }
  // Markers use the same scale as the bars, so an event lines up with the attempts it fell into.
  for (const Event& event : session.events) appendMarker(out, axis, event, kTop, axisY);
  out += "</svg>";
}

// The classes choose the colour and shape of each mark in the style sheet; the text is constant
// and needs no escaping.
const char* const kLegend =
    "<div class=\"legend\"><span class=\"l-ok\">ok</span><span class=\"l-failed\">failed</span>"
    "<span class=\"l-incomplete\">incomplete</span><span class=\"l-error\">error code</span>"
    "<span class=\"l-reboot\">reboot or restart request</span>"
    "<span class=\"l-sleep\">deep sleep</span></div>";

void appendFileTable(std::string& out, const Session& session) {
  if (session.files.empty()) {
    out += "<p class=\"none\">No file was written in this session.</p>";
    return;
  }
  // The column for earlier attempts appears only when some file was retried. The header and each
  // row test this same flag, or the cells would no longer sit under their headings.
  const bool retries = std::any_of(session.files.begin(), session.files.end(),
                                   [](const FileEntry& file) { return file.retried() > 0; });
  out +=
      "<table class=\"files\"><thead><tr><th>File</th><th>Kind</th><th>Attempts</th>"
      "<th>Last progress</th><th>Outcome</th><th>Lines</th>";
  out += retries ? "<th>Earlier attempts</th>" : "";
  out += "</tr></thead><tbody>";
  // Each file needs at least one attempt, because back() below reads the last one without a check.
  // The order of the rows has to stay that of the timeline for the script's highlighting.
  for (const FileEntry& file : session.files) {
    const char* outcome = outcomeName(file.outcome());
    // breakableAtSlashes does its own escaping; a second pass would show its break tags as text.
    out += "<tr data-outcome=\"" + std::string(outcome) + "\"><td class=\"path\">" +
           breakableAtSlashes(file.path) + "</td><td class=\"kind\">" +
           (file.kind == FileKind::Unannounced ? "no upload line" : fileKindName(file.kind)) +
           "</td><td class=\"num\">" + std::to_string(file.attempts.size()) + "</td><td>" +
           escaped(progressText(file.attempts.back())) +
           "</td><td class=\"outcome\"><span class=\"badge o-" + outcome + "\">" + outcome +
           "</span></td><td class=\"lines\">" + fileLines(file) + "</td>";
    if (retries) out += "<td>" + escaped(earlierAttempts(file)) + "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>";
}

// Serves both a session's events and those outside any session. The heading is written even when
// there are none, so the reader sees that nothing was found.
void appendEventTable(std::string& out, const std::vector<Event>& events) {
  out += "<h3>Error codes and events</h3>";
  if (events.empty()) {
    out += "<p class=\"none\">None.</p>";
    return;
  }
  // One event with a time is enough for the column; an event without one then gets an empty cell,
  // which keeps the cells under their headings.
  const bool timed = std::any_of(events.begin(), events.end(),
                                 [](const Event& event) { return !event.at.time.empty(); });
  out += "<table class=\"events\"><thead><tr><th>Line</th>";
  out += timed ? "<th>Time</th>" : "";
  out += "<th>What</th></tr></thead><tbody>";
  for (const Event& event : events) {
    out += "<tr data-kind=\"" + std::string(eventKindName(event.kind)) + "\"><td>" +
           std::to_string(event.at.line) + "</td>";
    if (timed) out += "<td>" + escaped(event.at.time) + "</td>";
    out += "<td>" + escaped(describeEvent(event)) + "</td></tr>";
  }
  out += "</tbody></table>";
}

// The index counts from 0 and must be below the number of sessions; data-session counts from 1.
// This reads the report and appends to out alone, so separate sessions can be rendered
// independently of one another.
void appendSession(std::string& out, const DownloadReport& report, std::size_t index) {
  const Session& session = report.sessions()[index];
  // The hyphenated form is for the class name; data-verdict and the badge's text keep the
  // verdict's own wording.
  const std::string verdict = cssName(verdictName(session.verdict));
  out += "<section class=\"session\" data-session=\"" + std::to_string(index + 1) +
         "\" data-verdict=\"" + verdictName(session.verdict) + "\">";
  out += "<h2>" + escaped(sessionTitle(report, index)) + " <span class=\"badge v-" + verdict +
         "\">" + verdictName(session.verdict) + "</span></h2>";
  // The separators are entities and so stay outside escaped(), which would turn their ampersands
  // into visible text.
  out += "<p class=\"meta\">" + escaped(sessionSpan(session));
  // Without a banner the capture started in the middle of a download, so the text says so instead
  // of naming a line.
  out += session.banner ? " &middot; download mode at " + escaped(where(*session.banner))
                        : std::string(" &middot; began before the capture");
  if (session.shell) out += " &middot; download shell at " + escaped(where(*session.shell));
  if (session.ended == SessionEnd::NextSession) out += " &middot; ended by the next session";
  out += "</p>";
  appendTimeline(out, session);
  out += kLegend;
  appendFileTable(out, session);
  appendEventTable(out, session.events);
  out += "</section>";
}

// textOf picks the entry that belongs to the verdict, so the texts have to stand in the order of
// the Verdict values. With no session at all the verdict says nothing and the fixed text takes its
// place.
const char* verdictHeadline(Verdict verdict, bool any) {
  static const char* const headlines[] = {"Download succeeded", "Download failed",
                                          "Download incomplete", "Download in progress"};
  return any ? textOf(headlines, verdict) : "No download found";
}

// The marks follow the same order as the headlines. They are entities or plain signs that go into
// the page as they are; the last two verdicts share one mark, as they share one colour.
const char* verdictMark(Verdict verdict, bool any) {
  static const char* const marks[] = {"&#10003;", "&#10007;", "!", "!"};
  return any ? textOf(marks, verdict) : "?";
}

// An empty name stands for standard input. The names are joined unescaped, so callers have to
// escape the list.
std::string inputList(const DownloadReport& report) {
  std::string list;
  for (const std::string& name : report.inputs()) {
    if (!list.empty()) list += ", ";
    list += name.empty() ? "(standard input)" : name;
  }
  return list;
}
}  // namespace

// The pieces passed to write join into one document, so their order matters: the head opens the
// main element that the tail closes. The report is read throughout and must not change before this
// returns.
void writeHtmlReport(const DownloadReport& report, unsigned threads,
                     const std::function<void(std::string_view)>& write) {
  const bool any = !report.sessions().empty();
  const Verdict verdict = overallVerdict(report);
  // No style rule exists for "none", so without a session the header keeps its muted background.
  const std::string verdictClass = any ? cssName(verdictName(verdict)) : "none";
  // The policy bars the page from loading anything from outside but lets its own inline style and
  // script run. It stands before both, since a policy in a meta element governs only what follows
  // it.
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"
      "<title>Firmware download report: " +
      escaped(inputList(report)) + "</title><style>" + kStyle + "</style></head><body><main>";
  head += "<header id=\"verdict\" class=\"v-" + verdictClass + "\" data-verdict=\"" +
          (any ? verdictName(verdict) : "none") + "\"><div class=\"mark\">" +
          verdictMark(verdict, any) + "</div><div><h1>" + verdictHeadline(verdict, any) +
          "</h1><p>" + escaped(overallSummary(report)) + " &middot; " + escaped(inputList(report)) +
          "</p></div></header>";
  write(head);

  // The range is half-open: from 0 to 3 renders sessions 0, 1 and 2. The renderer touches nothing
  // but its own text and the report, which it only reads, as runs on several threads need.
  writeSessionRuns(
      report.sessions().size(), threads,
      [&](std::string& text, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) appendSession(text, report, i);
      },
      write);

  std::string tail;
  // Records that belong to no session get a section of their own, left out when there are none;
  // the section can appear without events, as the count covers all such records.
  if (report.recordsOutsideSessions() > 0) {
    tail += "<section class=\"outside\"><h3>Outside any download session: " +
            std::to_string(report.recordsOutsideSessions()) + " record(s)</h3>";
    appendEventTable(tail, report.strayEvents());
    tail += "</section>";
  }
  tail += "<footer>" + std::to_string(report.records()) +
          " boot-ROM records read.<details><summary>How the verdict is decided</summary><p>"
          "A session runs from a download-mode banner to the next one or the end of the "
          "capture. Each upload line starts an attempt of its file; progress lines belong to "
          "the file whose path ends in their tag. An attempt is ok when its last flagged line "
          "succeeded, failed when it failed, incomplete without one; a file ends as its last "
          "attempt. A session failed when a file ended failed, is unfinished when a file ended "
          "incomplete or none was written, and succeeded otherwise.</p></details></footer>";
  // The tooltip element comes before the script, which looks it up at once.
  tail += "</main><div id=\"tip\" role=\"tooltip\"></div><script>";
  // Goes in unescaped, as entities are not decoded inside a script element. The text must
  // therefore never contain a closing script tag, which would end the element early.
  tail += kScript;
  tail += "</script></body></html>\n";
  write(tail);
}

// Collects the whole page in memory by appending each piece to out, with a single thread; what out
// held before stays in front.
void appendHtmlReport(std::string& out, const DownloadReport& report) {
  writeHtmlReport(report, 1, [&out](std::string_view text) { out += text; });
}

}  // namespace bootrom_classify
