// What the tool does when the --serial port goes away with --reconnect: a note on
// standard error (through the report's messages with --report, so that it stands above
// the live view) when it goes, another when it is back (or the wait is stopped), and the
// gap to the tool's onGap hook, which puts it in the report.
//
//   const PortWatch watch = portWatch(device, note, hooks.onGap);
//   opening.reconnect = &watch;
#pragma once

#include <functional>
#include <string>

#include "reconnecting_source.h"
#include "tool_hooks.h"

namespace bootrom_classify {

// `device` is the port's name in messages and the report; `note` writes a note that is
// no trouble.
PortWatch portWatch(const std::string& device, std::function<void(const std::string&)> note,
                    GapHook onGap);

}  // namespace bootrom_classify
