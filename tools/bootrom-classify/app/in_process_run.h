// The tool run inside the calling process, for callers that are not a shell (the Python
// package): the same options, the same code and the same output as the command line,
// with what it wrote to standard output and standard error kept as text.
//
//   InProcessRun run = jsonReportOf({"a.log", "b.log.gz"}, 0);
//   if (run.status == 2) ...  // run.output is the report's JSON all the same
//
// Each run names its options here and nowhere else outside the command line's own code.
// The hooks (tool_hooks.h) are called on the calling thread, as the tool's writing thread.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tool_hooks.h"

namespace bootrom_classify {

struct InProcessRun {
  std::string output;    // standard output
  std::string messages;  // standard error, each line opening with the tool's name
  int status = 0;        // the exit status
};

// The tool on `arguments` (without the program's name), `standardInput` its standard input.
InProcessRun runInProcess(const std::vector<std::string>& arguments,
                          const ToolHooks& hooks = ToolHooks(), std::FILE* standardInput = stdin);

// --report json on `paths` in `jobs` threads (0: the machine's cores); a path that is a
// folder is read as -r reads it, here and in the summary.
InProcessRun jsonReportOf(const std::vector<std::string>& paths, unsigned jobs,
                          const ToolHooks& hooks = ToolHooks());

// The same, the report written to `output` (a file) instead of kept in run.output: a
// report may be many times its capture, and the tool writes it in bounded memory.
InProcessRun jsonReportInto(std::ostream& output, const std::vector<std::string>& paths,
                            unsigned jobs, const ToolHooks& hooks = ToolHooks());

// --summary json on `paths` in `jobs` threads (hooks.inputsFolder: where relative paths
// are opened).
InProcessRun jsonSummaryOf(const std::vector<std::string>& paths, unsigned jobs,
                           const ToolHooks& hooks = ToolHooks());

// --merge of JSON summaries given as texts (named in messages by `names`): the merged
// summary's JSON.
InProcessRun mergedSummaryOf(const std::vector<std::string>& texts,
                             const std::vector<std::string>& names);

// The records of `path` for hooks.onRecord, as the tool finds them by default (console
// lines), in `jobs` threads; the output is only the counts (--count).
InProcessRun recordsOf(const std::string& path, unsigned jobs, const ToolHooks& hooks);

}  // namespace bootrom_classify
