/*
 * Switches a console to UTF-8 for the lifetime of one object and afterwards puts the old code page
 * back. Utf8Console asks its ConsoleCodePage whether the descriptor is a console before it reads
 * or sets the page.
 */
#include "console_code_page.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

namespace bootrom_classify {

namespace {

#if defined(_WIN32)
class WindowsConsole : public ConsoleCodePage {
 public:
  bool isConsole(int descriptor) override {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected output counts as no console.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
  }
  unsigned outputPage() override { return GetConsoleOutputCP(); }
  bool setOutputPage(unsigned page) override { return SetConsoleOutputCP(page) != 0; }
};
static_assert(kUtf8CodePage == CP_UTF8);
using SystemConsole = WindowsConsole;
#else
class NoConsole : public ConsoleCodePage {
 public:
  bool isConsole(int) override { return false; }
  unsigned outputPage() override { return kUtf8CodePage; }
  bool setOutputPage(unsigned) override { return false; }
};
using SystemConsole = NoConsole;
#endif

}  // namespace

ConsoleCodePage& systemConsole() {
  static SystemConsole console;
  return console;
}

Utf8Console::Utf8Console(int descriptor, ConsoleCodePage& console) : console(console) {
  if (!console.isConsole(descriptor)) return;
  const unsigned found = console.outputPage();
  // Remembered only once the change succeeded: 437 is restored later, while a page already at
  // 65001 or a refused change leaves nothing to undo.
  if (found != kUtf8CodePage && console.setOutputPage(kUtf8CodePage)) pageToRestore = found;
}

Utf8Console::~Utf8Console() {
  if (pageToRestore) console.setOutputPage(*pageToRestore);
}

}  // namespace bootrom_classify
