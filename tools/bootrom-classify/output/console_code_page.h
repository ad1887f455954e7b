// A Windows console shows the bytes written to it in its output code page, so the tool's
// UTF-8 (the live view's bars, file names, the captures' own text) shows right only while
// that page is UTF-8. Utf8Console sets it for the run when the descriptor is a console and
// puts back the page it found when it goes, at the end of main, which a Ctrl-C reaches
// too (the stop signal ends a run as the end of its input does). Output to a file or a
// pipe is left alone: it stays UTF-8 bytes. Elsewhere there is no console to set.
//
//   const Utf8Console console(1);   // in main, for the whole run
//
// The calls go through ConsoleCodePage, the few that are made, so that a test can check
// which are made and in what order.
#pragma once

#include <optional>

namespace bootrom_classify {

constexpr unsigned kUtf8CodePage = 65001;

class ConsoleCodePage {
 public:
  virtual ~ConsoleCodePage() = default;
  // Whether the descriptor writes to a console (not a file, pipe or other device).
  virtual bool isConsole(int descriptor) = 0;
  // The console's output code page.
  virtual unsigned outputPage() = 0;
  // Sets it; false when the console refuses.
  virtual bool setOutputPage(unsigned page) = 0;
};

// The system's console: on Windows the console API, elsewhere never a console.
ConsoleCodePage& systemConsole();

class Utf8Console {
 public:
  explicit Utf8Console(int descriptor, ConsoleCodePage& console = systemConsole());
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  ConsoleCodePage& console;
  std::optional<unsigned> pageToRestore;  // set when this object changed the page
};

}  // namespace bootrom_classify
