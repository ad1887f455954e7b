// The bootrom-classify program the build made, for tests that run it as a separate
// process (the path is the build's, BOOTROM_CLASSIFY_PATH).
//
//   const auto r = kels::testing::runProgram(kTool + " --version");
#pragma once

#include <string>

namespace bootrom_classify::testing {

inline const std::string kTool = BOOTROM_CLASSIFY_PATH;

}  // namespace bootrom_classify::testing
