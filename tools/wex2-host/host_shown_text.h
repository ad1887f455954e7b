// Text from a scenario (observer ids, engine texts, trace messages) as the host shows it on
// a terminal or in a text line: every byte that would not show as itself is written as an
// escape, so that no text can move the cursor, clear the screen or set a window title.
//
//   std::fputs(shownText("A\x1b[2J").c_str(), out);   // A\x1B[2J
//
// Escaped: C0 controls and DEL and every byte that is not part of well-formed UTF-8 as
// \xHH, a C1 control written in UTF-8 (U+0080 to U+009F) as \uHHHH, a byte-order mark as
// \uFEFF. Valid UTF-8 otherwise stays as it is.
#pragma once

#include <cstddef>
#include <string>

namespace wex2host {

// The UTF-8 byte-order mark: shown as \uFEFF; a scenario file may start with it.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// `text` as shown; with `maxCharacters`, cut after that many characters and "..." added.
std::string shownText(const std::string& text, std::size_t maxCharacters = std::string::npos);

}  // namespace wex2host
