// The text of --help after the list of options: what the tool does, its inputs, lines,
// time stamps, output, exit status and the report, as a person reads them in a terminal.
// The options themselves are listed by the command-line parser (options.cpp).
//
//   app.footer(helpFooter());
#pragma once

#include <string>

namespace bootrom_classify {

std::string helpFooter();

}  // namespace bootrom_classify
