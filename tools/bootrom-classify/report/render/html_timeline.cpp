#include "html_timeline.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "enum_names.h"
#include "html_markup.h"
#include "report_phrases.h"
#include "timeline_axis.h"

namespace bootrom_classify::html {

namespace {

// A session with more files than this has its chart's rows in groups, each with a
// heading: the files of one directory that came one after another, or, when directories
// do not repeat, every ten files.
constexpr std::size_t kGroupedFrom = 20;
constexpr std::size_t kFilesPerBlock = 10;

// Groups follow one another without gap or overlap and together cover all files; appendTimeline
// relies on this to find where each begins and ends.
struct RowGroup {
  std::size_t from = 0;  // files [from, to)
  std::size_t to = 0;
  std::string directory;  // empty: a block of files in order
};

std::string_view directoryOf(std::string_view path) {
  return path.substr(0, path.size() - fileNameOf(path).size());
}

std::vector<RowGroup> rowGroups(const Session& session) {
  const std::vector<FileEntry>& files = session.files;
  std::vector<RowGroup> groups;
  if (files.size() <= kGroupedFrom) return groups;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view directory = directoryOf(files[i].path);
    // Compares with the last group alone, so a directory that comes back after another one opens a
    // second group and the order of the files is kept.
    if (groups.empty() || groups.back().directory != directory) {
      groups.push_back({i, i, std::string(directory)});
    }
    groups.back().to = i + 1;
  }
  // Directories are used when their groups hold four files or more on average: 24 files in 6
  // groups keep them, in 7 groups they do not. A file without a directory rules them out too,
  // because an empty name marks a block of files in order.
  const bool repeat = groups.size() * 4 <= files.size() &&
                      std::none_of(groups.begin(), groups.end(),
                                   [](const RowGroup& group) { return group.directory.empty(); });
  if (repeat) return groups;
  groups.clear();
  for (std::size_t i = 0; i < files.size(); i += kFilesPerBlock) {
    // The last block may be short: 24 files give [0, 10), [10, 20) and [20, 24).
    groups.push_back({i, std::min(files.size(), i + kFilesPerBlock), ""});
  }
  return groups;
}

std::string groupHeading(const Session& session, const RowGroup& group) {
  std::size_t failed = 0;
  for (std::size_t i = group.from; i < group.to; ++i) {
    failed += session.files[i].outcome() == Outcome::Failed ? 1 : 0;
  }
  // The result is markup, so the directory is escaped here and the caller puts the heading in as
  // it stands. The range [10, 20) reads "files 11-20".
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
  // When the flagged line is also the last text line, its text is in the tooltip already and is
  // not followed by a second entry.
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
  // Uses escapeMarkup and not escaped(), which would also turn the tooltip's own line feeds into
  // visible \xHH text.
  std::string out;
  escapeMarkup(out, tip);
  return out;
}

void appendMarker(std::string& out, const Axis& axis, const Event& event, double top,
                  double axisY) {
  const double x = axis.at(event) + 3;
  const std::string tip = tipMarkup(eventTip(event));
  out += "<g class=\"marker\" data-kind=\"" + std::string(eventKindName(event.kind)) +
         "\" data-line=\"" + std::to_string(event.at.line) + "\" data-tip=\"" + tip + "\">";
  out += "<title>" + tip + "</title>";
  out += "<line x1=\"" + number(x) + "\" y1=\"" + number(top) + "\" x2=\"" + number(x) +
         "\" y2=\"" + number(axisY) + "\"/>";
  const std::string cx = number(x), cy = number(axisY);
  // The shapes are centred on x and reach at most 7 units below the axis; a larger one would need
  // more room in the chart's height.
  switch (event.kind) {
    case EventKind::ErrorCode:
      out += "<path d=\"M" + cx + " " + number(axisY - 7) + " l7 7 l-7 7 l-7 -7 z\"/>";
      break;
    case EventKind::DeepSleepEnter:
    case EventKind::DeepSleepLeave:
      out += "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"6\"/>";
      break;
    case EventKind::PortGone:  // a gap in the capture: a square standing across the axis
      out += "<rect x=\"" + number(x - 6) + "\" y=\"" + number(axisY - 6) +
             "\" width=\"12\" height=\"12\"/>";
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
  // The directory comes off before the length is checked, so a short name in a deep directory is
  // shown whole.
  if (inDirectory) label = label.substr(directoryOf(label).size());
  // Gives exactly 30 bytes: one of 40 loses its first 13 and gets the dots. Escaping comes after
  // the cut, which could otherwise split an entity.
  if (label.size() > 30) label = "..." + label.substr(label.size() - 27);
  return escaped(label);
}

void appendRow(std::string& out, const Axis& axis, const FileEntry& file, double y, double height,
               bool inDirectory) {
  out += "<g class=\"row\" data-file=\"" + escaped(file.path) + "\" data-outcome=\"" +
         outcomeName(file.outcome()) + "\">";
  out += "<text class=\"label\" x=\"12\" y=\"" + number(y + height / 2 + 5) + "\">" +
         rowLabel(file, inDirectory) + "</text>";
  // A row of 32 gets a bar of 18. A row of 24 would be left with 10, under the minimum of 12, so
  // it takes the smaller margin and gets 16.
  const double barHeight = height - 14 < 12 ? height - 8 : height - 14;
  for (std::size_t a = 0; a < file.attempts.size(); ++a) {
    const Attempt& attempt = file.attempts[a];
    const double x0 = axis.begin(attempt.start);
    // A bar is at least 6 units wide, so that an attempt that starts and ends at one place can
    // still be seen and pointed at.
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

}  // namespace

// The chart: the axis's labels in a strip of their own that stays in sight (sticky) over
// a long chart, beside the session's name ("Session 3"), then the rows of files, grouped when there
// are many, and the events on the axis below them.
void appendTimeline(std::string& out, const Session& session, const std::string& name) {
  const Axis axis(session);
  const std::vector<Axis::Tick> ticks = axis.ticks();
  const std::vector<RowGroup> groups = rowGroups(session);
  const double rowHeight = groups.empty() ? 32 : 24;
  const double groupHeight = 22;
  // A session without files keeps the height of one empty row, so that its events still have a
  // chart to stand in.
  const double rows = static_cast<double>(std::max<std::size_t>(session.files.size(), 1));
  // Three files without groups give 4 + 3 * 32 + 12 = 112; 25 files in three groups give 4 + 25 *
  // 24 + 3 * 22 + 12 = 682. The loop below must add up to the same rows and headings, or the axis
  // would cross them.
  const double axisY =
      kTop + rows * rowHeight + groupHeight * static_cast<double>(groups.size()) + 12;
  const double height = axisY + 16;

  // The name goes in unescaped and so has to be markup already; appendSectionBody passes the word
  // and a number.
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
    // Read before the group moves on at the end of the pass, so it speaks of the group this file
    // is in. In a block of files in order it is false and the labels keep their paths.
    const bool inDirectory = group < groups.size() && !groups[group].directory.empty();
    if (group < groups.size() && groups[group].from == i) {
      out += "<g class=\"group\"><rect class=\"group-band\" x=\"0\" y=\"" + number(y) +
             "\" width=\"960\" height=\"" + number(groupHeight - 2) +
             "\" rx=\"3\"/><text class=\"group-label\" x=\"12\" y=\"" + number(y + 15) + "\">" +
             groupHeading(session, groups[group]) + "</text></g>";
      y += groupHeight;
    }
    // SVG paints in document order, so the stripe has to come before the row it lies behind. The
    // parity follows the file's index and does not start again with a group.
    if (i % 2 == 0) {
      out += "<rect class=\"stripe\" x=\"0\" y=\"" + number(y) + "\" width=\"960\" height=\"" +
             number(rowHeight) + "\"/>";
    }
    appendRow(out, axis, session.files[i], y, rowHeight, inDirectory);
    y += rowHeight;
    // to is exclusive: the group ends with file to - 1, and the next pass then finds the following
    // group's from equal to its i.
    if (group < groups.size() && groups[group].to == i + 1) ++group;
  }
  out += "<line class=\"axis\" x1=\"" + number(Axis::kLeft) + "\" y1=\"" + number(axisY) +
         "\" x2=\"" + number(Axis::kLeft + Axis::kWidth) + "\" y2=\"" + number(axisY) + "\"/>";
  if (!session.events.empty()) {
    out += "<text class=\"label\" x=\"12\" y=\"" + number(axisY + 5) + "\">events</text>";
  }
  // Comes last so that the markers, whose lines run from the top to the axis, lie over the bars.
  for (const Event& event : session.events) appendMarker(out, axis, event, kTop, axisY);
  out += "</svg></div>";
}

}  // namespace bootrom_classify::html
