// The console calls made for a run: the page set to UTF-8 only on a console that shows
// another page, and the page found put back at the end, only when it was changed.
#include "console_code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootrom_classify {
namespace {

// Records each call, and answers as a console in the state given.
class RecordingConsole : public ConsoleCodePage {
 public:
  RecordingConsole(bool console, unsigned page, bool settable)
      : console(console), page(page), settable(settable) {}

  bool isConsole(int descriptor) override {
    calls.push_back("isConsole " + std::to_string(descriptor));
    return console;
  }
  unsigned outputPage() override {
    calls.push_back("outputPage");
    return page;
  }
  bool setOutputPage(unsigned to) override {
    calls.push_back("setOutputPage " + std::to_string(to));
    if (settable) page = to;
    return settable;
  }

  std::vector<std::string> calls;

 private:
  bool console;
  unsigned page;
  bool settable;
};

TEST(Utf8Console, SetsUtf8ForTheRunAndPutsBackThePageFound) {
  const struct {
    const char* what;
    bool console;
    unsigned page;
    bool settable;
    std::vector<std::string> calls;
  } cases[] = {
      {"a console showing the OEM page",
       true,
       437,
       true,
       {"isConsole 1", "outputPage", "setOutputPage 65001", "setOutputPage 437"}},
      {"a console showing another page",
       true,
       1252,
       true,
       {"isConsole 1", "outputPage", "setOutputPage 65001", "setOutputPage 1252"}},
      {"a file or a pipe: left alone", false, 437, true, {"isConsole 1"}},
      {"a console already in UTF-8: nothing to change or put back",
       true,
       65001,
       true,
       {"isConsole 1", "outputPage"}},
      {"a console that refuses: nothing to put back",
       true,
       437,
       false,
       {"isConsole 1", "outputPage", "setOutputPage 65001"}},
  };
  for (const auto& c : cases) {
    RecordingConsole console(c.console, c.page, c.settable);
    { const Utf8Console run(1, console); }
    EXPECT_EQ(console.calls, c.calls) << c.what;
  }
}

TEST(Utf8Console, ThePageIsUtf8WhileTheRunLasts) {
  RecordingConsole console(true, 850, true);
  {
    const Utf8Console run(1, console);
    EXPECT_EQ(console.outputPage(), kUtf8CodePage);
  }
  EXPECT_EQ(console.outputPage(), 850u);
}

}  // namespace
}  // namespace bootrom_classify
