// What the tool needs to know about the terminal behind standard output, for the live
// view and for colours: whether there is one (and, on Windows, whether it takes ANSI
// escape sequences), its size, whether it shows UTF-8, and whether output gets colours.
//
//   if (ansiTerminal(1)) { const TerminalSize size = terminalSize(1); ... }
//   const bool colour = colourWanted(options.colour, showsOnTerminal(out));
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace bootrom_classify {

// Standard output's file descriptor, where the records, the report and the live view go.
inline constexpr int kStandardOutput = 1;

// --color: auto (the default), always or never.
enum class ColourChoice { Auto, Always, Never };

// Whether output gets ANSI colours, the one place where this is decided: always, never,
// or, with auto, when the output is shown on a terminal and NO_COLOR is not set.
bool colourWanted(ColourChoice choice, bool shownOnTerminal);

// True when `out` writes to a descriptor (through a DescriptorOutput) that is a terminal
// taking ANSI sequences. A stream into memory, as in-process runs have, is none.
bool showsOnTerminal(const std::ostream& out);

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

// True when the locale (LC_ALL, LC_CTYPE, LANG: the first one set) names UTF-8; with a
// Windows console on standard output, when the console's output code page is UTF-8.
bool utf8Locale();

// The columns that the code point `c` takes on a terminal: 2 for wide and fullwidth
// characters (CJK, Hangul, most emoji), 0 for combining marks, else 1. On POSIX the C
// library's wcwidth in a UTF-8 locale (for this call only: the process's locale stays as
// it is); on Windows, or without such a locale, a table of the wide ranges and 1 for any
// other code point.
int terminalColumns(char32_t c);

// Writes all of `bytes` to the descriptor; false on a failed write.
bool writeToDescriptor(int descriptor, std::string_view bytes);

}  // namespace bootrom_classify
