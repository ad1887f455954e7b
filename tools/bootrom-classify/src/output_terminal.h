// What the tool needs to know about the terminal behind standard output, for the live
// view and for colours: whether there is one (and, on Windows, whether it takes ANSI
// escape sequences), its size, and whether it shows UTF-8.
//
//   if (ansiTerminal(1)) { const TerminalSize size = terminalSize(1); ... }
#pragma once

#include <cstddef>
#include <string_view>

namespace bootrom_classify {

// True when `descriptor` is a terminal that shows ANSI escape sequences (on Windows the
// console is asked to; a console that refuses counts as none). TERM=dumb says it takes
// none: no cursor moves, no colours.
bool ansiTerminal(int descriptor);

struct TerminalSize {
  std::size_t columns = 80;
  std::size_t rows = 24;
};

// From the terminal, else from COLUMNS and LINES, else 80 by 24.
TerminalSize terminalSize(int descriptor);

// True when the locale (LC_ALL, LC_CTYPE, LANG: the first one set) names UTF-8.
bool utf8Locale();

// The columns that the code point `c` takes on a terminal: 2 for wide and fullwidth
// characters (CJK, Hangul, most emoji), 0 for combining marks, else 1. On POSIX the C
// library's wcwidth in a UTF-8 locale (for this call only: the process's locale stays as
// it is); on Windows, or without such a locale, a table of the wide ranges and 1 for any
// other code point.
int terminalColumns(char32_t c);

// True when NO_COLOR is set to a non-empty value.
bool noColourAsked();

// Writes all of `bytes` to the descriptor; false on a failed write.
bool writeToDescriptor(int descriptor, std::string_view bytes);

}  // namespace bootrom_classify
