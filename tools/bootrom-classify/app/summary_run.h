// A --summary run: the inputs summarised in turn, or, with several files and more than
// one thread, several at once (each a capture of its own, classified on a thread of the
// pool with the batches of a large one shared out as the threads allow), merged into one
// FleetSummary in input order, so that the summary, the messages and the exit status are
// those of the inputs read one after the other.
//
//   if (options.summary != ReportFormat::None) return runSummary(options, stdin, out, err,
//                                                                hooks, save);
#pragma once

#include <cstdio>
#include <ostream>
#include <vector>

#include "fleet_summary.h"
#include "input_opening.h"

#include "options.h"
#include "save_file.h"
#include "tool_hooks.h"

namespace bootrom_classify {

int runSummary(const Options& options, std::FILE* standardInput, std::ostream& out,
               std::ostream& err, const ToolHooks& hooks, SaveFile& save);

// The files `inputs` summarised into `fleet` as runSummary summarises them, nothing
// written but the messages to `err`; returns 2 when the run had trouble, else 0.
int summariseFiles(const Options& options, const std::vector<Input>& inputs, std::ostream& err,
                   const ToolHooks& hooks, FleetSummary& fleet);

}  // namespace bootrom_classify
