// The file that -o names must not be one of the run's inputs: the report (or summary, or
// merged summary) would replace the capture it was made from. The same file is found by
// its identity (input_identities.h), not by its name, so that "./x.log", a hard link, a
// link to it, a FIFO read as an input and a file given as standard input count too; a
// file below a folder given with -r counts as well.
//
//   const InputIdentities inputs(options, standardInput);
//   if (const auto clash = reportFileIsAnInput(options, inputs)) { err << *clash; return 2; }
#pragma once

#include <optional>
#include <string>

#include "input_identities.h"
#include "options.h"

namespace bootrom_classify {

// The message when options.reportOutput is an input, else nothing.
std::optional<std::string> reportFileIsAnInput(const Options& options,
                                               const InputIdentities& inputs);

}  // namespace bootrom_classify
