// The options of bootrom-classify as the command-line parser (CLI11) knows them: each with
// its help line, in the order --help lists them, bound to the field of Options it sets or,
// for a value checked afterwards (options.cpp), to its text in GivenOptions.
//
//   CLI::App app("", kToolName);
//   declareOptions(app, options, given);
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "options.h"

namespace bootrom_classify {

// The command-line values as given, before they are checked.
struct GivenOptions {
  std::string baud, lines, prefix, maxLine, format, jobs, report, summary, colour;
  std::string timeout, settle, table, baseline;
  std::string engineIs, since, until;
  std::string valuesOf;  // the hidden --values-of OPTION, for the shell's completion
};

void declareOptions(CLI::App& app, Options& options, GivenOptions& given);

}  // namespace bootrom_classify
