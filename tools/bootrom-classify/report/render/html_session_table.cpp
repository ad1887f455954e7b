#include "html_session_table.h"

#include "enum_names.h"
#include "html_markup.h"
#include "report_phrases.h"
#include "session_runs.h"

namespace bootrom_classify::html {

namespace {

const char* const kSessionColumns =
    "<colgroup><col class=\"c-title\"><col class=\"c-verdict\"><col class=\"c-span\">"
    "<col class=\"c-files\"><col></colgroup>";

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

}  // namespace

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

namespace {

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

}  // namespace

void writeSessionTable(const DownloadReport& report, const PagePlan& plan, unsigned threads,
                       const std::function<void(std::string_view)>& write, PageState& state) {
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

}  // namespace bootrom_classify::html
