/*
 * Finds out what stands behind an output descriptor and writes raw bytes to it, with one set of
 * functions for Windows and one for POSIX, chosen at compile time. The colour decision joins the
 * caller's choice, NO_COLOR and whether the stream ends on a terminal. A stream is traced to its
 * descriptor through its buffer, so one that does not sit on a DescriptorOutput counts as no
 * terminal.
 */
#include "output_terminal.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "descriptor_output.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

// atol gives 0 for text that does not begin with a number, so an unset, empty, zero or negative
// variable ends in the fallback.
std::size_t fromEnvironment(const char* name, std::size_t fallback) {
  if (const char* text = std::getenv(name)) {
    if (const long value = std::atol(text); value > 0) return static_cast<std::size_t>(value);
  }
  return fallback;
}

// True when NO_COLOR is set to a non-empty value.
bool noColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

}  // namespace

#if defined(_WIN32)

bool ansiTerminal(int descriptor) {
  if (!_isatty(descriptor)) return false;
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TerminalSize terminalSize(int descriptor) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
    // The window's edges are inclusive, hence the + 1: Left 0 and Right 79 are 80 columns.
    return {static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1),
            static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }
  return {fromEnvironment("COLUMNS", 80), fromEnvironment("LINES", 24)};
}

bool writeToDescriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const int wrote = _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

#else

bool ansiTerminal(int descriptor) { return isatty(descriptor) != 0; }

TerminalSize terminalSize(int descriptor) {
  winsize size{};
  // A terminal that does not know its size may report zeros, which count as no answer.
  if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return {size.ws_col, size.ws_row};
  }
  return {fromEnvironment("COLUMNS", 80), fromEnvironment("LINES", 24)};
}

bool writeToDescriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
    // A signal that came before any byte was written is no failure; the same bytes are tried
    // again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    // One write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

#endif

bool utf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=C gives
    // false even when LANG names UTF-8.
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
  return shownOnTerminal && !noColourAsked();
}

bool showsOnTerminal(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  return buffer != nullptr && ansiTerminal(buffer->descriptorNumber());
}

}  // namespace bootrom_classify
