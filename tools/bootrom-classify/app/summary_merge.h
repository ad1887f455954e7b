// --merge: summaries made apart (--summary json, on other machines or of other folders)
// combined into the summary of all their captures, written in the --summary form. A
// capture found in two of them with the same content counts once; with other content,
// or a summary that cannot be read, the merge stops with a message that names the
// files, and nothing is written.
//
//   if (options.merge) return mergeSummaries(options, stdin, out, err);
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"

namespace bootrom_classify {

int mergeSummaries(const Options& options, std::FILE* standardInput, std::ostream& out,
                   std::ostream& err);

// The same merge of summaries given as JSON texts, each named in messages by its name in
// `names`, written as JSON to `out`; its messages to `err`; returns the exit status.
int mergeSummaryTexts(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                      std::ostream& out, std::ostream& err);

}  // namespace bootrom_classify
