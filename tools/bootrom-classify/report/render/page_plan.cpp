/*
 * Gives each session its place on the page and decides from the verdicts alone which sessions are
 * drawn in full.
 */
#include "page_plan.h"

namespace bootrom_classify::html {

Placed placeOf(const DownloadReport& report, std::size_t index) {
  const std::vector<EndedSession>& ended = report.endedSessions();
  if (index < ended.size()) {
    const EndedSession& session = ended[index];
    return {index, session.input, session.number, session.verdict};
  }
  // Kept sessions are numbered after the ended ones: with 3 ended, index 4 is sessions()[1].
  const Session& session = report.sessions()[index - ended.size()];
  return {index, session.input, session.number, session.verdict};
}

bool drawnBeyond(Verdict verdict, std::size_t notSucceededBefore) {
  return verdict != Verdict::Succeeded && notSucceededBefore < kDrawnBeyond;
}

PagePlan::PagePlan(const DownloadReport& report) : sessions(report.sessionCount()) {
  everyOne = sessions <= kAllDrawn;
  for (std::size_t i = 0; i < sessions; ++i) {
    const Verdict verdict = report.sessionVerdict(i);
    if (everyOne || drawnBeyond(verdict, notSucceeded)) drawnOnes.push_back(i);
    // Counted after the test, so drawnBeyond gets only the sessions before this one. Indexes go in
    // rising, as isDrawn's binary search needs.
    notSucceeded += verdict == Verdict::Succeeded ? 0 : 1;
  }
  opened = sessions == 1;
}

std::string anchorOf(std::size_t input, std::size_t number) {
  return "input-" + std::to_string(input + 1) + "-session-" + std::to_string(number);
}

}  // namespace bootrom_classify::html
