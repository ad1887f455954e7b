// The file that --report -o names must not be one of the run's inputs: the report would
// replace the capture it was made from. The same file is found by the file system's
// identity (device and inode, or the Windows file index), not by its name, so that
// "./x.log", a hard link or a link to it count too; a file below a folder given with -r
// counts as well.
//
//   if (const auto clash = reportFileIsAnInput(options)) { err << *clash; return 2; }
#pragma once

#include <optional>
#include <string>

#include "options.h"

namespace bootrom_classify {

// The message when options.reportOutput is an input, else nothing.
std::optional<std::string> reportFileIsAnInput(const Options& options);

}  // namespace bootrom_classify
