/*
 * Answers questions about the terminal behind a descriptor from the system first and from
 * environment variables where the system gives no answer. Windows and POSIX have their own
 * versions of the terminal test, the size and the character width, with shared fallbacks for the
 * size and the width. The colour decision combines the user's choice, NO_COLOR and the terminal
 * test, which reaches the descriptor through the stream's DescriptorOutput.
 */
#include "stdout_terminal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "console_code_page.h"
#include "descriptor_output.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>
#endif

namespace bootrom_classify {

namespace {

std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  if (const char* text = std::getenv(name)) {
    // atol gives 0 for text that is no number, so "abc", "0" and "-5" all lead to the fallback.
    if (const long value = std::atol(text); value > 0) return static_cast<std::size_t>(value);
  }
  return fallback;
}

// TERM=dumb: a terminal that takes no escape sequences (an editor's shell buffer, say).
bool dumbTerminal() {
  const char* term = std::getenv("TERM");
  return term && std::string_view(term) == "dumb";
}

// The East Asian wide and fullwidth blocks (and the emoji blocks that terminals show
// wide), for where the C library cannot say.
int columnsFromTable(char32_t c) {
  static constexpr char32_t kWide[][2] = {
      {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},   {0x2e80, 0x303e},
      {0x3041, 0x33ff},   {0x3400, 0x4dbf},   {0x4e00, 0x9fff},   {0xa000, 0xa4cf},
      {0xa960, 0xa97f},   {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe10, 0xfe19},
      {0xfe30, 0xfe6f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x1f300, 0x1f64f},
      {0x1f900, 0x1f9ff}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
  };
  // The ranges must stay in ascending order: the first one that ends at or after `c` is the only
  // one that can hold it. For 0x303f that is 0x3041 to 0x33ff, which starts later, so the width is
  // 1.
  const auto* range = std::find_if(std::begin(kWide), std::end(kWide),
                                   [c](const char32_t(&r)[2]) { return c <= r[1]; });
  return range != std::end(kWide) && c >= (*range)[0] ? 2 : 1;
}

// True when NO_COLOR is set to a non-empty value.
bool noColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

}  // namespace

#if defined(_WIN32)

bool ansiTerminal(int descriptor) {
  if (!_isatty(descriptor) || dumbTerminal()) return false;
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  // The console is changed only when the mode is not on yet, and the other mode bits are kept.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TerminalSize terminalSize(int descriptor) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
    // The window's edges are inclusive, hence the 1: Left 0 and Right 119 make 120 columns.
    return {static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1),
            static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }
  return {fromEnvironment("COLUMNS", 80), fromEnvironment("LINES", 24)};
}

int terminalColumns(char32_t c) { return columnsFromTable(c); }

#else

bool ansiTerminal(int descriptor) { return isatty(descriptor) != 0 && !dumbTerminal(); }

TerminalSize terminalSize(int descriptor) {
  winsize size{};
  // A terminal can report a size of 0 when it knows none; the variables are asked then.
  if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return {size.ws_col, size.ws_row};
  }
  return {fromEnvironment("COLUMNS", 80), fromEnvironment("LINES", 24)};
}

int terminalColumns(char32_t c) {
  if (c >= 0x20 && c < 0x7f) return 1;
  // Looked up once, at the first character outside printable ASCII, and kept for later calls.
  static const locale_t utf8 = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (const locale_t found = newlocale(LC_CTYPE_MASK, name, locale_t(0))) return found;
    }
    return locale_t(0);
  }();
  if (utf8 == locale_t(0)) return columnsFromTable(c);
  const locale_t before = uselocale(utf8);
  const int columns = wcwidth(static_cast<wchar_t>(c));
  // uselocale changes the calling thread's locale, so the previous one must be put back before
  // returning.
  uselocale(before);
  return columns < 0 ? 1 : columns;  // a code point it does not know: as most terminals
}

#endif

bool utf8Locale() {
#if defined(_WIN32)
  // A Windows console shows its output code page, whatever the variables say.
  if (systemConsole().isConsole(1)) {
    return systemConsole().outputPage() == kUtf8CodePage;
  }
#endif
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=C gives
    // false even when LANG is en_US.UTF-8.
    if (!value || !*value) continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

bool colourWanted(ColourChoice choice, bool shownOnTerminal) {
  switch (choice) {
    case ColourChoice::Always:
      return true;
    case ColourChoice::Never:
      return false;
    case ColourChoice::Auto:
      break;
  }
  // NO_COLOR matters only here, so an explicit Always still gives colours.
  return shownOnTerminal && !noColourAsked();
}

bool showsOnTerminal(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  // Any other kind of stream buffer has no descriptor to ask and counts as no terminal.
  return buffer != nullptr && ansiTerminal(buffer->descriptorNumber());
}

bool writeToDescriptor(int descriptor, std::string_view bytes) {
  return writeAllBytes(descriptor, bytes.data(), bytes.size()) == 0;
}

}  // namespace bootrom_classify
