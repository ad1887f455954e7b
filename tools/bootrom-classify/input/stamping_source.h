// withArrivalStamps writes the time each line arrives in front of it (arrival_stamp.h),
// into the bytes themselves: what is saved and what is classified are then the same
// stamped text, and the built-in stamp detection takes the stamps off in the live run as
// it does when the saved file is read again, so both give the same records and report.
//
// A line starts after an LF, and after a CR that no LF follows: each piece of a progress
// line redrawn with carriage returns is a console line of its own (time_prefix.h) and
// gets the time its first byte came. A CRLF (or CR CR LF) ends one line, and the stamp
// is written when the next line's first byte arrives, not at the end of the one before,
// so that it says when the line came. A stamp is the time of the read that brought the
// byte; the bytes of one read share it. A restart (a followed file replaced) starts a
// line.
//
//   auto in = withArrivalStamps(openSerialPort(port, baud));
//
// Meant for 8-bit text (ASCII, UTF-8, what a boot ROM writes): a compressed or UTF-16
// stream with stamps written into it is no longer recognised as one by the layers above,
// and is read as the bytes it has become.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "byte_source.h"

namespace bootrom_classify {

using ArrivalClock = std::function<std::chrono::system_clock::time_point()>;

std::unique_ptr<ByteSource> withArrivalStamps(std::unique_ptr<ByteSource> source,
                                              ArrivalClock clock = std::chrono::system_clock::now);

}  // namespace bootrom_classify
