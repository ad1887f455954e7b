#include "html_report.h"

#include <memory>
#include <new>
#include <vector>

#include "html_assets.h"
#include "html_cut_short.h"
#include "html_headline.h"
#include "html_index.h"
#include "html_markup.h"
#include "html_session.h"
#include "html_session_table.h"
#include "page_plan.h"
#include "session_runs.h"
#include "time_limit_note.h"

namespace bootrom_classify {

using namespace html;

namespace {

// The page up to its sessions: the document's head with the style sheet, the headline,
// the problems, the index and the note of what the page leaves out.
void writeHead(const DownloadReport& report, const PagePlan& plan,
               const std::function<void(std::string_view)>& write) {
  // The policy admits inline style and script and data images and nothing else, so whatever is
  // added to the page has to be inline too.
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
}

// The page after its sessions: what fell outside them, the cut-short note, the footer and
// the script.
void writeTail(const DownloadReport& report, const std::function<void(std::string_view)>& write) {
  std::string tail;
  if (report.recordsOutsideSessions() > 0) {
    tail += "<section class=\"outside\"><h3>Outside any download session: " +
            std::to_string(report.recordsOutsideSessions()) + " record(s)</h3>";
    appendEventTable(tail, report.strayEvents(), report.unlistedStrayEvents());
    tail += "</section>";
  }
  if (!report.complete()) tail += kCutShortPage;
  if (const auto note = timeLimitNote(report)) {
    tail += std::string("<p class=\"cut-short\" id=\"time-limit\" role=\"") +
            (report.endedByTimeLimit()->verdictReached ? "note" : "alert") + "\">" +
            escaped(*note) + "</p>";
  }
  tail += "<footer>" + std::to_string(report.records()) +
          " boot-ROM records read.<details><summary>How the verdict is decided</summary><p>"
          "A session runs from a download-mode banner to the next one or the end of the "
          "capture. Each upload line starts an attempt of its file; progress lines belong to "
          "the file whose path ends in their tag. A progress line is flagged by the words of "
          "the classifier, searched case-sensitively in its text after the tag: with "
          "&quot;NG&quot;, &quot;NOK&quot; or &quot;error&quot; in it, it failed (and "
          "succeeded too if it also says &quot;Upgrading complete&quot;); else it succeeded "
          "with &quot;OK&quot; or &quot;Upgrading complete&quot; in it; else it has no flag. "
          "So &quot;Verify NOT OK&quot; and &quot;BROKEN&quot; read as ok, and &quot;Write "
          "FAILED&quot; sets no outcome. An upload-failure line always fails. An attempt is ok "
          "when its last flagged line succeeded (also when it failed too), failed when it "
          "failed, incomplete without one; a file ends as its last "
          "attempt. A session failed when a file ended failed, is unfinished when a file ended "
          "incomplete or none was written, and succeeded otherwise. An input's state is that "
          "of its last session.</p></details></footer>";
  tail += "</main><div id=\"tip\" role=\"tooltip\"></div><script>";
  tail += kHtmlReportScript;
  tail += "</script></body></html>\n";
  write(tail);
}

void writePage(const DownloadReport& report, unsigned threads,
               const std::function<void(std::string_view)>& write, PageState& state) {
  const PagePlan plan(report);
  writeHead(report, plan, write);
  // Sessions read from the spill are written on this thread, in order.
  if (!report.endedSessions().empty()) threads = 1;
  const std::vector<std::size_t>& drawn = plan.drawn();
  // from and to are positions in drawn, not session indices: with drawn holding 3, 8 and 9,
  // position 1 writes the session of index 8.
  writeSessionRuns(
      drawn.size(), threads,
      [&](std::string& text, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) writeSection(report, drawn[i], plan, text, write);
      },
      write);
  if (!plan.everySessionDrawn()) writeSessionTable(report, plan, threads, write, state);
  writeTail(report, write);
}

// Spills each session's section while the page may draw it (see PagePlan, which the
// counts here follow) and its row in the table of sessions.
class HtmlOutlet : public SessionOutlet {
 public:
  SessionRenderer anywhere() const override { return {}; }
  void take(const Session* session, std::string&&, EndedSession& ended,
            SessionSpill& spill) override {
    text.clear();
    // The total is not known when a session ends. The first kAllDrawn are therefore spilled
    // whatever their verdict, since a short report draws them all; a later one depends on its
    // verdict and on how many before it did not succeed.
    ended.detailed = index < kAllDrawn || drawnBeyond(session->verdict, notSucceeded);
    if (ended.detailed) {
      appendSectionBody(text, *session);
      ended.text = spill.append(text);
      text.clear();
    }
    // Spilled for each session, drawn or not, because the table lists them all when it is written.
    appendRowBody(text, *session);
    ended.row = spill.append(text);
    ++index;
    // Counted after the decision above, which looks at the sessions before this one.
    notSucceeded += session->verdict == Verdict::Succeeded ? 0 : 1;
  }

 private:
  std::size_t index = 0;
  std::size_t notSucceeded = 0;
  // A member so that its storage can serve from one session to the next; take() clears it before
  // use.
  std::string text;
};

}  // namespace

bool writeHtmlReport(const DownloadReport& report, unsigned threads,
                     const std::function<void(std::string_view)>& write) {
  // Declared outside the try so that the handler can read what was open. Pieces already handed on
  // cannot be taken back, so the page is closed from there and not begun again.
  PageState state;
  try {
    writePage(report, threads, write, state);
  } catch (const std::bad_alloc&) {
    writeCutShortEnd(state, write);
    return false;
  }
  return true;
}

std::shared_ptr<SessionOutlet> htmlSessionOutlet() { return std::make_shared<HtmlOutlet>(); }

void appendHtmlReport(std::string& out, const DownloadReport& report) {
  // The result is dropped: a page that ran out of memory says so itself in its cut-short note.
  writeHtmlReport(report, 1, [&out](std::string_view text) { out += text; });
}

}  // namespace bootrom_classify
