// literalParse is the classification done the slow, obvious way, as the oracle that
// Bootrom::parse is compared with: every pattern compiled afresh for every line, every
// pattern tried, lines read from a string stream. Same records, same trace records
// (level 2, domain "RALOS", function "zib::telvik::quon::Bootrom::parse"), same
// exceptions.
#pragma once

#include <list>
#include <string>

#include "parsed_message.h"

namespace zib::telvik::quon::testing {

std::list<ParsedMessage> literalParse(std::string message);

}  // namespace zib::telvik::quon::testing
