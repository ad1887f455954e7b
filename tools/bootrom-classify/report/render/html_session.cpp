#include "html_session.h"

#include <algorithm>
#include <vector>

#include "enum_names.h"
#include "html_markup.h"
#include "html_timeline.h"
#include "report_phrases.h"

namespace bootrom_classify::html {

namespace {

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
  // The files that failed first (what the reader looks for), then those left incomplete,
  // then those that ended ok, each in the order they came; the chart keeps that order.
  std::vector<const FileEntry*> rows;
  for (const Outcome outcome : {Outcome::Failed, Outcome::Incomplete, Outcome::Ok}) {
    for (const FileEntry& file : session.files) {
      if (file.outcome() == outcome) rows.push_back(&file);
    }
  }
  for (const FileEntry* row : rows) {
    const FileEntry& file = *row;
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

void appendEventRows(std::string& out, const std::vector<Event>& events) {
  // One event with a time is enough for the column; the rows then each get a cell, to match the
  // header.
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
  // Looks at the listed files alone. The unlisted ones ended ok, so they belong to neither count,
  // while the total comes from fileCount().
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
  // The attribute counts sessions over the whole report from 1, the id counts them within their
  // input: with two inputs of 5 sessions, index 6 has data-session 7 and is session 2 of the
  // second input.
  out += "<section class=\"session\" data-session=\"" + std::to_string(place.index + 1) +
         "\" id=\"" + anchorOf(place.input, place.number) + "\" data-verdict=\"" +
         verdictName(place.verdict) + "\">";
  out += plan.open(place.verdict) ? "<details open>" : "<details>";
  out += "<summary><h2>" + escaped(sessionTitle(report, place.number, place.input));
}

}  // namespace

// Serves a session's events and, from the page's tail, the events outside any session, which is
// why it takes lists and not a session.
void appendEventTable(std::string& out, const std::vector<Event>& events,
                      const EventCounts& unlisted) {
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

void appendSectionBody(std::string& out, const Session& session) {
  // The class and the shown text differ where a name has a space: "in progress" would be shown as
  // it is but give the class v-in-progress.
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

void writeSection(const DownloadReport& report, std::size_t index, const PagePlan& plan,
                  std::string& text, const std::function<void(std::string_view)>& write) {
  const Placed place = placeOf(report, index);
  appendSectionHead(text, report, place, plan);
  const std::size_t ended = report.endedSessions().size();
  // Indices run over the ended sessions first and the kept ones after them: with 10 ended, index 9
  // comes from the spill and index 12 is sessions()[2].
  if (index >= ended) {
    appendSectionBody(text, report.sessions()[index - ended]);
    return;
  }
  // text may hold more than this head, and all of it has to go out before the copied body to keep
  // the page in order. Clearing it stops the same text from being written again at the end of the
  // run. Writing in the middle of a run works on one thread alone, so writePage sets threads to 1
  // when there are ended sessions.
  write(text);
  text.clear();
  report.spill()->copy(report.endedSessions()[index].text, write);
}

}  // namespace bootrom_classify::html
