// Text that came from outside the tool (a capture's texts and time stamps, the match of a
// --prefix, a file name) as the tool shows it on a terminal or in a text output: nothing
// in it can act on the terminal, so a capture is shown, never obeyed. Every writer of
// such text goes through here.
//
//   appendShownText(out, "A\x1b]0;title\x07");   // A\x1b]0;title\x07, as ten characters
//
// Written as escapes: C0 control bytes and DEL as \xHH; a C1 control written in UTF-8
// (U+0080 to U+009F, which terminals act on like ESC sequences) as the \xHH of its two
// bytes; every byte that is not part of a well-formed UTF-8 character (a raw 0x9B is CSI
// to a terminal too) as \xHH. Printable ASCII and other well-formed UTF-8 stay as they
// are.
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

void appendShownText(std::string& out, std::string_view text);
std::string shownText(std::string_view text);

}  // namespace bootrom_classify
