#include "html_headline.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "enum_names.h"
#include "enum_text.h"
#include "html_markup.h"
#include "overall_verdict.h"
#include "page_plan.h"
#include "report_phrases.h"

namespace bootrom_classify::html {

namespace {

// textOf() gets just a table and the verdict, so the order of the entries is what ties them to
// Verdict, and both tables must keep the same order. Trouble changes the wording of a success and
// of a report without sessions; a failed download reads the same either way.
const char* verdictHeadline(Verdict verdict, bool any, bool trouble) {
  static const char* const headlines[] = {"Download succeeded", "Download failed",
                                          "Download incomplete", "Download in progress"};
  static const char* const troubled[] = {"Download succeeded, but not everything was read",
                                         "Download failed", "Download incomplete",
                                         "Download in progress"};
  if (!any) return trouble ? "No download found, and not everything was read" : "No download found";
  return textOf(trouble ? troubled : headlines, verdict);
}

// The marks are character references and must go out unescaped. Trouble is tested first, so a
// success with problems shows "!" in place of the check mark.
const char* verdictMark(Verdict verdict, bool any, bool trouble) {
  static const char* const marks[] = {"&#10003;", "&#10007;", "!", "!"};
  if (trouble && verdict == Verdict::Succeeded) return "!";
  return any ? textOf(marks, verdict) : "?";
}

// The files that did not end ok, each a link to its session, so that they come before
// every row that ended ok.
void appendFilesNotOk(std::string& out, const DownloadReport& report) {
  const ReportNotOk files = filesNotOk(report);
  if (files.count == 0) return;
  const bool several = report.inputs().size() > 1;
  out += "<ul class=\"not-ok\">";
  for (const ReportNotOk::Named& named : files.named) {
    const char* outcome = outcomeName(named.file.outcome);
    const std::size_t session = report.inputOutcome(named.input).sessions.sessions;
    out += "<li data-outcome=\"" + std::string(outcome) + "\"><a href=\"#" +
           anchorOf(named.input, session) + "\">" + breakableAtSlashes(named.file.path) + "</a> " +
           outcome;
    if (several) out += " in " + escaped(inputName(report.inputs()[named.input]));
    out += "</li>";
  }
  if (files.count > files.named.size()) {
    out +=
        "<li class=\"more\">and " + std::to_string(files.count - files.named.size()) + " more</li>";
  }
  out += "</ul>";
}

// The inputs that are not all right first, the worst first, then those that are and
// those without a session, each group in input order.
std::vector<std::size_t> inputsWorstFirst(const DownloadReport& report) {
  std::vector<std::size_t> order;
  const auto rank = [&report](std::size_t input) {
    const std::optional<Verdict> state = report.inputOutcome(input).last;
    const auto at = std::find(std::begin(kVerdictsWorstFirst), std::end(kVerdictsWorstFirst),
                              state.value_or(Verdict::Succeeded));
    return static_cast<std::size_t>(at - std::begin(kVerdictsWorstFirst)) + (state ? 0 : 1);
  };
  for (std::size_t i = 0; i < report.inputs().size(); ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&rank](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  return order;
}

}  // namespace

// An empty name stands for standard input. The result is plain text, which the callers here
// escape.
std::string inputName(const std::string& name) { return name.empty() ? "(standard input)" : name; }

// An empty `list` can serve as the test for the first name because inputName() turns an empty name
// into text. The names "a.log" and "" give "a.log, (standard input)".
std::string inputList(const DownloadReport& report) {
  std::string list;
  for (const std::string& name : report.inputs()) {
    if (!list.empty()) list += ", ";
    list += inputName(name);
  }
  return list;
}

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
  appendFilesNotOk(out, report);
  if (report.inputs().size() > 1) {
    out += "<ul class=\"inputs\">";
    for (const std::size_t i : inputsWorstFirst(report)) {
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

// Without problems nothing is appended, so the page has no empty alert box. The test is the same
// one that sets `trouble` in appendHeadline(), so the box and the toned-down headline appear
// together.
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

}  // namespace bootrom_classify::html
