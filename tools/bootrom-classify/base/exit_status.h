// The exit statuses of every run of the tool, so that a script can tell them apart. A run
// with --report has a list of its own that begins with these (report_exit.h).
//
//   return trouble ? ExitStatus_Trouble : found ? ExitStatus_Ok : ExitStatus_NoRecord;
#pragma once

namespace bootrom_classify {

enum ExitStatus : int {
  ExitStatus_Ok = 0,        // records were found and written; or --help, --version
  ExitStatus_NoRecord = 1,  // no line was recognised at all; --list-ports: no port
  ExitStatus_Trouble = 2,   // bad command line, unreadable input, write error
};

}  // namespace bootrom_classify
