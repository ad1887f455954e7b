// The time stamp that --save-stamps writes in front of each line as it arrives: ISO 8601
// in UTC with milliseconds and a blank after it, "2026-12-22T10:00:01.123Z ", one of the
// built-in forms that TimePrefix takes off again (time_prefix.h), so that a stamped
// capture classifies as the live run did.
//
// stripArrivalStamp reads exactly that form back, for a --prefix of the user's: the arrival
// stamp comes first on a line, the console's own prefix after it (time_prefix.h).
//
//   std::string stamp = arrivalStamp(std::chrono::system_clock::now());
//   if (stripArrivalStamp(line, stamp)) { /* line is without it and its blank */ }
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "time_stamp.h"

namespace bootrom_classify {

std::string arrivalStamp(std::chrono::system_clock::time_point when);

// When `line` begins with a stamp as arrivalStamp writes it (a valid time, one blank
// after it): removes it from `line`, sets `stamp`. Otherwise false, `line` as it was.
bool stripArrivalStamp(std::string_view& line, TimeStamp& stamp);

}  // namespace bootrom_classify
