// The whole of bootrom-classify behind its main(): options, inputs, classification in
// order over threads, output and exit status. Taking its streams as arguments lets
// tests run it in-process; ToolHooks (tool_hooks.h) let other parts follow the run.
//
//   int status = runClassifyTool(argc, argv, stdin, std::cout, std::cerr);
#pragma once

#include <cstdio>
#include <ostream>

#include "tool_hooks.h"

namespace bootrom_classify {

int runClassifyTool(int argc, const char* const argv[], std::FILE* standardInput, std::ostream& out,
                    std::ostream& err, const ToolHooks& hooks = ToolHooks());

}  // namespace bootrom_classify
