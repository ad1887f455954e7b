#include "matcher_difference.h"

#include <list>
#include <sstream>
#include <vector>

#include "bootrom.h"
#include "line_matchers.h"
#include "record_printing.h"

namespace zib::telvik::quon::testing {

std::string matcherDifference(std::string_view line) {
  std::list<ParsedMessage> expected;
  Bootrom::parseLine(line, expected, /*traced=*/false);
  std::list<ParsedMessage> viewed;
  std::vector<MessageType> types, expectedTypes;
  LineMatchers::instance().forEachView(
      line, [&viewed](const RecordView& view) { viewed.push_back(recordOf(view)); });
  LineMatchers::instance().forEachType(line, [&types](MessageType t) { types.push_back(t); });
  for (const ParsedMessage& record : expected) expectedTypes.push_back(record.type);
  std::string difference = firstDifference(viewed, expected);
  if (difference.empty() && types != expectedTypes) difference = "the types differ";
  if (difference.empty()) return "";
  std::ostringstream shown;
  shown << difference << " on the line of " << line.size() << " bytes: ";
  for (unsigned char c : line.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f) {
      shown << c;
    } else {
      shown << "\\x" << std::hex << int(c) << std::dec;
    }
  }
  return shown.str();
}

}  // namespace zib::telvik::quon::testing
