// What a whole report comes to, for its headline and its exit status: the verdicts in
// order of how bad they are, the worst input state, and whether there was any session.
//
//   for (Verdict v : kVerdictsWorstFirst) ...   // the order in which verdicts are listed
//   if (!anySession(report)) ...; Verdict worst = overallVerdict(report);
#pragma once

#include "download_report.h"

namespace bootrom_classify {

inline constexpr Verdict kVerdictsWorstFirst[] = {Verdict::Failed, Verdict::Incomplete,
                                                  Verdict::InProgress, Verdict::Succeeded};

// The worst state of the inputs (failed, then incomplete, then in progress); succeeded
// also when no input has a session.
Verdict overallVerdict(const DownloadReport& report);
// Whether any input has a download session.
bool anySession(const DownloadReport& report);

}  // namespace bootrom_classify
