// The generated line matchers against Boost.Regex on one line, for the tests and the fuzz
// target: "" where LineMatchers gives the records and types that Bootrom::parseLine
// gives, else what differs and the line (its first 200 bytes, escaped).
#pragma once

#include <string>
#include <string_view>

namespace zib::telvik::quon::testing {

std::string matcherDifference(std::string_view line);

}  // namespace zib::telvik::quon::testing
