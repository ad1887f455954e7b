// The tool's messages on standard error: each is one line that opens with the tool's
// name, so that a message can be told from the records in a shared terminal or log.
//
//   err << messageLine("write error: " + reason);   // text the tool made itself
//   err << shownMessageLine(what);                  // text that quotes the input
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

inline constexpr const char* kToolName = "bootrom-classify";

// "bootrom-classify: TEXT\n", TEXT as it is.
std::string messageLine(std::string_view text);
// The same with TEXT escaped by shownText: for anything that holds what came from outside
// (names, lines, texts of the capture), so that it cannot act on a terminal.
std::string shownMessageLine(std::string_view text);

}  // namespace bootrom_classify
