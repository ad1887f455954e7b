// bootrom-classify: classifies boot-ROM console captures (see --help).
#include <cstdio>
#include <iostream>

#include "classify_tool.h"
#include "descriptor_output.h"
#include "stop_signal.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char* argv[]) {
#if defined(_WIN32)
  // Console text is bytes: no translation of line ends on the way in or out.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  bootrom_classify::installStopHandlers();
  // Standard output through a buffer of our own, which keeps the reason of a failed write.
  bootrom_classify::DescriptorOutput output(1);
  std::ostream out(&output);
  return bootrom_classify::runClassifyTool(argc, argv, stdin, out, std::cerr);
}
