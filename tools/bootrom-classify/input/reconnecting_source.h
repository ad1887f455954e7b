// The source of --serial with --reconnect: a serial port that may go away and come back
// under the same name (a USB adapter powered by the board it listens to, which a firmware
// download reboots). When a read finds the port gone, the source tells `away`, looks for
// the name every `poll` until it opens again with the same settings (or a stop is
// requested), tells `over`, and reads on: the bytes after the gap follow those before it
// as if nothing had happened, so what is built on them (line numbers, time stamps, an open
// download session) goes on. The callbacks run on the thread that reads.
//
//   PortWatch watch{kPortPoll, [](const PortAway& a) { ... }, [](const PortAway& a) { ... }};
//   auto in = openReconnectingSerialPort("/dev/ttyUSB0", 115200, watch);  // throws OpenError
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "byte_source.h"

namespace bootrom_classify {

// How often a port that went away is looked for.
inline constexpr std::chrono::milliseconds kPortPoll{200};

// A time that the port was away.
struct PortAway {
  std::uint64_t line = 1;  // the line the next byte has (line feeds read before it, plus one)
  std::chrono::system_clock::time_point went;
  // With `over`: when it opened again (or the wait was stopped), and how long it was
  // away by a steady clock.
  std::chrono::system_clock::time_point until;
  double seconds = 0;
  bool back = false;  // false: a stop was requested while it was waited for
};

struct PortWatch {
  std::chrono::milliseconds poll = kPortPoll;
  std::function<void(const PortAway&)> away;  // the port has gone; it is being looked for
  std::function<void(const PortAway&)> over;  // it is back, or the wait was stopped
};

std::unique_ptr<ByteSource> openReconnectingSerialPort(const std::string& device, unsigned baud,
                                                       PortWatch watch);

}  // namespace bootrom_classify
