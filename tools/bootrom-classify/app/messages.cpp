/*
 * Frames each message with the tool's name and a line feed, escaping quoted text before framing
 * it.
 */
#include "messages.h"

#include "shown_text.h"

namespace bootrom_classify {

std::string messageLine(std::string_view text) {
  std::string line = kToolName;
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

std::string shownMessageLine(std::string_view text) { return messageLine(shownText(text)); }

}  // namespace bootrom_classify
