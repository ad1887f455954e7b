// The time stamp that --save-stamps writes in front of each line as it arrives: ISO 8601
// in UTC with milliseconds and a blank after it, "2026-12-22T10:00:01.123Z ", one of the
// built-in forms that TimePrefix takes off again (time_prefix.h), so that a stamped
// capture classifies as the live run did.
//
//   std::string stamp = arrivalStamp(std::chrono::system_clock::now());
#pragma once

#include <chrono>
#include <string>

namespace bootrom_classify {

std::string arrivalStamp(std::chrono::system_clock::time_point when);

}  // namespace bootrom_classify
