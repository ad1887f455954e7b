#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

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
      {kModule + " --trace 1,x", 2, "bad trace levels '1,x'"},
      {kModule + " --scenario /nonexistent.scn", 2, "cannot read scenario /nonexistent.scn"},
  };
  for (const auto& c : cases) {
    auto r = runProgram(kHost + " " + c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << "\n" << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.says)) << c.arguments;
  }
}

TEST(Wex2Host, TheBuiltInScenarioTellsTheObserversStory) {
  auto r = runProgram(kHost + " " + kModule);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> updates;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("update ", 0) == 0 || line.rfind("phase prepareModule", 0) == 0 ||
        line.rfind("phase stopModule", 0) == 0) {
      updates.push_back(line.substr(0, line.find(" confirmed")));
    }
  }
  EXPECT_EQ(updates,
            (std::vector<std::string>{"update A true", "update A false", "update A true",
                                      "update A true", "phase prepareModule", "phase stopModule"}));
}

TEST(Wex2Host, JsonLinesCarryTheFieldsOfEachHappening) {
  const std::string scenario = WEX2_TEST_DATA "/json.scn";
  auto r = runProgram(kHost + " " + kModule + " --json --trace 1 --scenario " + scenario);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, nlohmann::json> firstOf;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line);  // throws, and fails the test, on a bad line
    firstOf.emplace(j.at("event").get<std::string>(), j);
  }
  EXPECT_EQ(firstOf["phase"]["name"], "initModule");
  EXPECT_EQ(firstOf["phase"]["confirmed"], true);
  EXPECT_TRUE(firstOf["phase"]["ms"].is_number());
  EXPECT_EQ(firstOf["subscribe"]["observer"], "J");
  EXPECT_EQ(firstOf["query"]["value"], true);
  EXPECT_EQ(firstOf["engine"]["callback"], "connectionStatusChanged");
  EXPECT_EQ(firstOf["engine"]["args"], nlohmann::json::array({7}));
  EXPECT_EQ(firstOf["update"]["observer"], "J");
  EXPECT_EQ(firstOf["update"]["value"], true);
  EXPECT_EQ(firstOf["trace"]["level"], 1);
  EXPECT_EQ(firstOf["trace"]["domain"], "KELS");
  EXPECT_EQ(firstOf["trace"]["message"], "initModule");
  EXPECT_EQ(firstOf["fatal"]["code"], 11504);
  EXPECT_EQ(firstOf["fatal"]["domain"], "KELS");
  EXPECT_FALSE(firstOf["fatal"]["function"].get<std::string>().empty());
}

TEST(Wex2Host, AScenarioWithErrorsIsRefusedBeforeAnythingRuns) {
  const std::string scenario = WEX2_TEST_DATA "/bad.scn";
  auto r = runProgram(kHost + " " + kModule + " --scenario " + scenario);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.output, HasSubstr(scenario + ":2: unknown command 'frobnicate'"));
  EXPECT_THAT(r.output, HasSubstr(scenario + ":4: bad number 'soon'"));
  EXPECT_THAT(r.output, ::testing::Not(HasSubstr("phase initModule")));
}

TEST(Wex2Host, AnUnconfirmedPhaseInAScenarioEndsTheRunWithExitThree) {
  auto r = runProgram(kHost + " " + SILENT_MODULE_PATH +
                      " --module SILENT --timeout 50 --scenario " WEX2_TEST_DATA "/silent.scn");
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_THAT(r.output, HasSubstr("phase stopModule NOT confirmed"));
  EXPECT_THAT(r.output, ::testing::Not(HasSubstr("query")));
}

TEST(Wex2Host, HelpDescribesTheExitCodes) {
  auto r = runProgram(kHost + " --help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.output, HasSubstr("GetWex2Module"));
  EXPECT_THAT(r.output, HasSubstr("not confirmed within the time-out"));
}

}  // namespace
