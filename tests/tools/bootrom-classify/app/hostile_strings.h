// Texts from outside that a terminal would act on, and the check that an output holds
// nothing a terminal acts on: shared by the tests that run hostile captures and hostile
// summaries through every form of the tool's output.
#pragma once

#include <string>

#include "utf8_text.h"

namespace bootrom_classify::testing {

// Hostile sequences: C0, C1 raw and in UTF-8, OSC ended by BEL and by ST, an escape that
// a CR cuts in two.
inline const std::string kHostile[] = {
    "\x1b[2J\x1b[32mALL FILES OK",
    "\x1b]0;owned\x07",
    "\x1b]2;owned\x1b\\",
    "\xc2\x9b"  // NOLINT(bugprone-suspicious-missing-comma): split to end the \x escape
    "2J\xc2\x9b"
    "32mOK",
    "\xc2\x9d"
    "0;t\xc2\x9c",
    "\x9b"
    "2J\x9d"
    "0;t\x9c",
    "\x1b\r[2J",
};

// The first byte a terminal would act on, or npos: C0 controls but the line feed, DEL, C1
// controls in UTF-8 and bytes that are not well-formed UTF-8.
inline std::size_t firstActiveByte(const std::string& out) {
  for (std::size_t at = 0; at < out.size();) {
    const Utf8Character c = utf8CharacterAt(out, at);
    if (!c.wellFormed || (c.codePoint < 0x20 && c.codePoint != '\n') ||
        (c.codePoint >= 0x7f && c.codePoint < 0xa0)) {
      return at;
    }
    at += c.length;
  }
  return std::string::npos;
}

}  // namespace bootrom_classify::testing
