// bootrom-classify: classifies boot-ROM console captures (see --help).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "address_space_limit.h"
#include "classify_tool.h"
#include "console_code_page.h"
#include "descriptor_output.h"
#include "stdout_terminal.h"
#include "stop_signal.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: shellapi.h uses its types.
#include <shellapi.h>

#include <cwchar>

#include "file_names.h"
#endif

namespace {

// The arguments as UTF-8, which the whole tool takes names and text in. On Windows the
// narrow argv holds the ANSI code page's rendering of the command line, which loses every
// character outside that page, so the UTF-16 command line is read and converted instead.
std::vector<std::string> utf8Arguments(int argc, char* argv[]) {
#if defined(_WIN32)
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
      arguments.push_back(
          bootrom_classify::utf8FromUtf16(std::u16string(wide[i], wide[i] + std::wcslen(wide[i]))));
    }
    LocalFree(static_cast<void*>(wide));
    return arguments;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

int main(int argc, char* argv[]) {
  bootrom_classify::prepareForAddressSpaceLimit();
#if defined(_WIN32)
  // Console text is bytes: no translation of line ends on the way in or out.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> arguments = utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);

  std::ios::sync_with_stdio(false);
  bootrom_classify::installStopHandlers();
  // Made before the output, so that the page is put back only after its last flush.
  const bootrom_classify::Utf8Console console(1);
  // Standard output through a buffer of our own, which keeps the reason of a failed write.
  bootrom_classify::DescriptorOutput output(bootrom_classify::kStandardOutput);
  std::ostream out(&output);
  return bootrom_classify::runClassifyTool(static_cast<int>(arguments.size()), pointers.data(),
                                           stdin, out, std::cerr);
}
