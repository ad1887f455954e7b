// The command line of bootrom-classify, read with CLI11.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "record_output.h"

namespace bootrom_classify {

struct Options {
  std::vector<std::string> inputs;  // "-" is standard input; none given: standard input
  Format format = Format::Text;
  bool count = false;
  unsigned jobs = 0;  // 0: the machine's cores
  bool trace = false;
};

// The options, or nothing when the program is done: --help was written to `out` (exit
// 0), or an error naming the offending argument to `err` (exit 2); `exitCode` says which.
std::optional<Options> parseOptions(int argc, const char* const argv[], std::ostream& out,
                                    std::ostream& err, int& exitCode);

}  // namespace bootrom_classify
