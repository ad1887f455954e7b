// A moment of the wall clock as UTC text, ISO 8601 with milliseconds, for what the tool
// notes by its own clock (the time a serial port was away), apart from the capture's
// stamps.
//
//   utcTimeText(std::chrono::system_clock::now());  // "2026-12-25T06:53:05.120Z"
//   utcDateText(daysFromCivil(2026, 12, 25));         // "2026-12-25"
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bootrom_classify {

std::string utcTimeText(std::chrono::system_clock::time_point moment);
// The same of UTC milliseconds since 1970, any of them (a year past 9999 has more digits).
std::string utcMillisText(std::int64_t ms);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back as
// "YYYY-MM-DD": the same on every platform, without the C library's time zone state.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
std::string utcDateText(std::int64_t days);

}  // namespace bootrom_classify
