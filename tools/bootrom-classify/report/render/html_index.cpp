/*
 * Turns the page plan into navigation: a block for each input with its state and chips for its
 * drawn sessions, and a note counting what is left out. Both functions append to the caller's
 * string, and the page's head calls them before any section is written, so their links point
 * forward. Chips and targets meet because both take their ids from anchorOf.
 */
#include "html_index.h"

#include "enum_names.h"
#include "html_headline.h"
#include "html_markup.h"
#include "report_phrases.h"

namespace bootrom_classify::html {

namespace {

void appendChip(std::string& out, const Placed& session) {
  const char* verdict = verdictName(session.verdict);
  out += "<a class=\"chip v-" + cssName(verdict) + "\" data-verdict=\"" + verdict + "\" href=\"#" +
         anchorOf(session.input, session.number) + "\" title=\"Session " +
         std::to_string(session.number) + ": " + verdict + "\">" + std::to_string(session.number) +
         "</a>";
}

}  // namespace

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
    // The first session may have no chip here, but its anchor exists all the same, on its section
    // or on its table row. An input without sessions has no such anchor.
    if (!plan.everySessionDrawn() && outcome.sessions.sessions > 0) {
      out += " &middot; <a href=\"#input-" + std::to_string(input + 1) +
             "-session-1\">its row in the table of sessions</a>";
    }
    out += "</h3><p class=\"chips\">";
    // next carries on from the previous input, so the drawn sessions are walked once. With drawn
    // sessions of inputs 0, 0 and 2, input 1 breaks at once and gets no chips.
    for (; next < plan.drawn().size(); ++next) {
      const Placed place = placeOf(report, plan.drawn()[next]);
      if (place.input != input) break;
      appendChip(out, place);
    }
    out += "</p></div>";
  }
  out += "</nav>";
}

void appendLeftOut(std::string& out, const PagePlan& plan) {
  if (plan.everySessionDrawn()) return;
  const std::size_t drawn = plan.drawn().size();
  // Unsigned, so drawn must not exceed the count that did not succeed; past kAllDrawn no succeeded
  // session is drawn. With 300 not succeeded and 200 drawn, 100 are left.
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

}  // namespace bootrom_classify::html
