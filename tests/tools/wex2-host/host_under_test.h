// The wex2-host program and the module its tests run it with (paths the build gives), and
// scenarios written to files, for the tests that run the host as a user does.
//
//   const auto r = kels::testing::runProgram(kHost + " " + kModule + " " +
//                                            scenarioFile("a.scn", "...") );
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace wex2host::testing {

inline const std::string kHost = WEX2_HOST_PATH;
inline const std::string kModule = KELS_MODULE_PATH;

// A scenario written to a file of the test's own, for texts too long to keep as files.
inline std::string scenarioFile(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace wex2host::testing
