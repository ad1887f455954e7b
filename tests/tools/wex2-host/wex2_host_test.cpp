#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using kels::testing::runProgram;
using ::testing::HasSubstr;

const std::string kHost = WEX2_HOST_PATH;
const std::string kModule = KELS_MODULE_PATH;

TEST(Wex2Host, DrivesEveryPhaseOfTheModuleInTheFrameworksOrder) {
  auto r = runProgram(kHost + " " + kModule);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::size_t at = 0;
  for (const char* phase :
       {"initModule", "infraRegisterModule", "registerModule", "connectModule",
        "recoverInternalModule", "recoverSynchronizeModule", "recoverCleanupModule",
        "startupExternalModule", "prepareModule", "startModule", "stopModule", "infraStopModule",
        "disconnectModule", "terminateModule"}) {
    at = r.output.find(std::string("phase ") + phase + " ", at);
    ASSERT_NE(at, std::string::npos) << phase << " missing or out of order:\n" << r.output;
  }
}

TEST(Wex2Host, EachFailureHasItsOwnExitCodeAndSaysWhatFailed) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"/nonexistent/libnothing.so", 4, "cannot load module library /nonexistent/libnothing.so"},
      {ORX_MAV_PATH, 5, "does not export GetWex2Module"},
      {kModule + " --module NO_SUCH", 6, "knows no module named \"NO_SUCH\""},
      {SILENT_MODULE_PATH " --module SILENT --timeout 100", 3,
       "phase stopModule was not confirmed"},
      {"", 2, "library is required"},
      {kModule + " --no-such-option", 2, "--no-such-option"},
  };
  for (const auto& c : cases) {
    auto r = runProgram(kHost + " " + c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.says)) << c.arguments;
  }
}

TEST(Wex2Host, HelpDescribesTheExitCodes) {
  auto r = runProgram(kHost + " --help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.output, HasSubstr("GetWex2Module"));
  EXPECT_THAT(r.output, HasSubstr("not confirmed within the time-out"));
}

}  // namespace
