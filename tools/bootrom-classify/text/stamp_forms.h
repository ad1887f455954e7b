// The built-in time-stamp forms, read by hand (see time_prefix.h for the forms and the
// rule): ISO 8601, syslog, a time of day, the kernel's two forms and the weekday form,
// each bare or in brackets, with the blanks and tabs after it.
//
//   if (stripBuiltInStamp(line, stamp)) { /* line is without it; stamp has its text */ }
//   std::optional<double> s = secondsOfStamp("10:00:01.250", &daily);   // 36001.25, daily
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "time_stamp.h"

namespace bootrom_classify {

// Takes a built-in form from the start of `line` into `stamp`; false, and `line` as it
// was, when the line begins with none.
bool stripBuiltInStamp(std::string_view& line, TimeStamp& stamp);
// The same, keeping no time: for a stamp behind the one whose time the line keeps.
bool skipBuiltInStamp(std::string_view& line);

// For each first byte of a line, a bit for each form that can begin with it: a line whose
// first byte has none is passed over at once. Made on the first call.
const std::uint32_t* builtInFirstBytes();

// The seconds of a whole text that is one built-in form (since the epoch, since start,
// or with `daily` set since midnight); empty when it is none.
std::optional<double> secondsOfStamp(std::string_view timeText, bool* daily = nullptr);

}  // namespace bootrom_classify
