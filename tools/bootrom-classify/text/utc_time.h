// A moment of the wall clock as UTC text, ISO 8601 with milliseconds, for what the tool
// notes by its own clock (the time a serial port was away), apart from the capture's
// stamps.
//
//   utcTimeText(std::chrono::system_clock::now());  // "2026-12-25T06:53:05.120Z"
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bootrom_classify {

std::string utcTimeText(std::chrono::system_clock::time_point moment);
// The same of UTC milliseconds since 1970, any of them (a year past 9999 has more digits).
std::string utcMillisText(std::int64_t ms);

}  // namespace bootrom_classify
