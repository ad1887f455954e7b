// The run without --report or --summary's writing: each input classified in turn, its
// records or counts written to `out`, its problems to `err` (and to the hooks); the exit
// status from what was found (0 records, 1 none, 2 trouble). The report and the summary
// follow it through its hooks.
//
//   const int status = classifyInputs(options, stdin, out, err, hooks, save);
//   classifyInputs(options, stdin, out, err, hooks, save, &oneInput);  // these inputs only
#pragma once

#include <cstdio>
#include <ostream>
#include <vector>

#include "input_opening.h"
#include "options.h"
#include "save_file.h"
#include "tool_hooks.h"

namespace bootrom_classify {

// `inputs`: the inputs to read, in place of those the options name (null: those).
int classifyInputs(const Options& options, std::FILE* standardInput, std::ostream& out,
                   std::ostream& err, const ToolHooks& hooks, SaveFile& save,
                   const std::vector<Input>* inputs = nullptr);

}  // namespace bootrom_classify
