// The source of --serial: a serial port read in raw mode at the given speed, 8 data bits,
// no parity, one stop bit, no flow control. Linux (and other POSIX systems): termios on a
// device such as /dev/ttyUSB0; Windows: the communications API on COM3 or \\.\COM10.
// A port has no end: a port that goes away (cable pulled) is a ReadError that says so;
// a stop request (Ctrl-C, SIGTERM) ends the input.
//
//   auto in = openSerialPort("/dev/ttyUSB0", 115200);  // throws OpenError
#pragma once

#include <memory>
#include <string>

#include "byte_source.h"

namespace bootrom_classify {

// The speed of a port when none is given: what boot ROMs' consoles commonly run at.
inline constexpr unsigned kDefaultBaud = 115200;
// The speeds offered first (the shell's completion of --baud); any standard one is taken.
inline constexpr unsigned kCommonBauds[] = {9600,   19200,  38400,  57600,
                                            115200, 230400, 460800, 921600};

std::unique_ptr<ByteSource> openSerialPort(const std::string& device, unsigned baud);

}  // namespace bootrom_classify
