/*
 * Reduces a report to one verdict by folding the last state of each input into the worst found so
 * far, skipping inputs without a session.
 */
#include "overall_verdict.h"

#include <optional>

namespace bootrom_classify {

Verdict overallVerdict(const DownloadReport& report) {
  Verdict worst = Verdict::Succeeded;
  for (std::size_t i = 0; i < report.inputs().size(); ++i) {
    const std::optional<Verdict> state = report.inputOutcome(i).last;
    if (!state) continue;
    for (const Verdict verdict : kVerdictsWorstFirst) {
      // Verdicts from here on are no worse than `worst`, so it never improves.
      if (verdict == worst) break;
      if (verdict == *state) worst = verdict;
    }
  }
  return worst;
}

bool anySession(const DownloadReport& report) { return report.verdictCounts().sessions > 0; }

}  // namespace bootrom_classify
