// Readable test failures for classifier records, and a way to compare what two runs
// wrote to the logging library.
#pragma once

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "mav_control.h"
#include "parsed_message.h"

namespace zib::telvik::quon {

void PrintTo(const ParsedMessage& record, std::ostream* out);

namespace testing {

// "" when both lists are equal, else the first record in which they differ.
std::string firstDifference(const std::list<ParsedMessage>& actual,
                            const std::list<ParsedMessage>& expected);

// Each call as one line, without the calling statement's file and line (they differ
// between two implementations) and without the thread.
std::vector<std::string> describeCalls(const std::vector<mav::Call>& calls);

}  // namespace testing
}  // namespace zib::telvik::quon
