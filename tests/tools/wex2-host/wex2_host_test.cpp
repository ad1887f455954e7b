#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host_under_test.h"
#include "run_program.h"

namespace {

using kels::testing::runProgram;
using ::testing::HasSubstr;

using wex2host::testing::kHost;
using wex2host::testing::kModule;
using wex2host::testing::scenarioFile;

TEST(Wex2Host, DrivesEveryPhaseOfTheModuleInTheFrameworksOrder) {
  auto r = runProgram(kHost + " " + kModule);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Each search starts at the previous hit, so a phase printed too early is not found again and
  // counts as missing.
  std::size_t at = 0;
  for (const char* phase :
       {"initModule", "infraRegisterModule", "registerModule", "connectModule",
        "recoverInternalModule", "recoverSynchronizeModule", "recoverCleanupModule",
        "startupExternalModule", "prepareModule", "startModule", "stopModule", "infraStopModule",
        "disconnectModule", "terminateModule"}) {
    // The word before the name and the blank after it make the name match whole: "phase
    // registerModule " is not found inside "phase infraRegisterModule ".
    at = r.output.find(std::string("phase ") + phase + " ", at);
    ASSERT_NE(at, std::string::npos) << phase << " missing or out of order:\n" << r.output;
  }
}

// The codes tell the stages apart: 2 for a bad command line or scenario, 3 for an unconfirmed
// phase, 4 for a library that does not load, 5 for one without the entry function, 6 for an
// unknown module name.
TEST(Wex2Host, EachFailureHasItsOwnExitCodeAndSaysWhatFailed) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says;
  };
  // WEX2_TEST_DATA is the directory of the scenario files, so naming it as the scenario must fail
  // as unreadable. The row with <&- uses shell syntax that closes standard input, hence its
  // exclusion on Windows.
  const Case cases[] = {
    {"/nonexistent/libnothing.so", 4, "cannot load module library /nonexistent/libnothing.so"},
    {ORX_MAV_PATH, 5, "does not export GetWex2Module"},
    {kModule + " --module NO_SUCH", 6, "knows no module named \"NO_SUCH\""},
    {SILENT_MODULE_PATH " --module SILENT --timeout 100", 3, "phase stopModule was not confirmed"},
    {"", 2, "library is required"},
    {kModule + " --no-such-option", 2, "--no-such-option"},
    {kModule + " --trace 1,x", 2, "bad trace levels '1,x'"},
    {kModule + " --scenario /nonexistent.scn", 2, "cannot read scenario /nonexistent.scn"},
    {kModule + " --scenario " WEX2_TEST_DATA, 2, "cannot read scenario " WEX2_TEST_DATA},
    {kModule + " --timeout 0", 2, "--timeout: '0' is not a time-out: give 1 to 3600000"},
#if !defined(_WIN32)
    {kModule + " --scenario - <&-", 2, "cannot read scenario (standard input)"},
#endif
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
      // Cuts off " confirmed" and whatever follows it. Update lines lack that word, so find gives
      // npos and the whole line is kept. A line "phase stopModule NOT confirmed" would keep its
      // NOT and fail the comparison.
      updates.push_back(line.substr(0, line.find(" confirmed")));
    }
  }
  // The two phase lines serve as markers: all four updates must come before prepareModule, and
  // none between it and stopModule or later.
  EXPECT_EQ(updates,
            (std::vector<std::string>{"update A true", "update A false", "update A true",
                                      "update A true", "phase prepareModule", "phase stopModule"}));
}

TEST(Wex2Host, JsonLinesCarryTheFieldsOfEachHappening) {
  const std::string scenario = WEX2_TEST_DATA "/json.scn";
  auto r = runProgram(kHost + " " + kModule + " --json --trace 1 --scenario " + scenario);
  // The run ends with 0 although a fatal event is among the lines checked below.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::map<std::string, nlohmann::json> firstOf;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line);  // throws, and fails the test, on a bad line
    // emplace does not replace an existing key, so the first line of each event kind is the one
    // kept.
    firstOf.emplace(j.at("event").get<std::string>(), j);
  }
  // For an event that never came, operator[] yields a null value, so the comparisons fail instead
  // of reading something that is not there.
  EXPECT_EQ(firstOf["phase"]["name"], "initModule");
  EXPECT_EQ(firstOf["phase"]["confirmed"], true);
  EXPECT_TRUE(firstOf["phase"]["ms"].is_number());
  EXPECT_EQ(firstOf["subscribe"]["observer"], "J");
  EXPECT_EQ(firstOf["query"]["value"], true);
  EXPECT_EQ(firstOf["engine"]["callback"], "connectionStatusChanged");
  // The arguments form an array even when there is only one.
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
  // Both faults are reported in one run, so reading goes on after the first bad line. Each message
  // starts with the path and line number.
  EXPECT_THAT(r.output, HasSubstr(scenario + ":2: unknown command 'frobnicate'"));
  EXPECT_THAT(r.output, HasSubstr(scenario + ":4: bad number 'soon'"));
  // No phase line may appear: the scenario is checked as a whole before the first phase is driven.
  EXPECT_THAT(r.output, ::testing::Not(HasSubstr("phase initModule")));
}

TEST(Wex2Host, AnUnconfirmedPhaseInAScenarioEndsTheRunWithExitThree) {
  auto r = runProgram(kHost + " " + SILENT_MODULE_PATH +
                      " --module SILENT --timeout 50 --scenario " WEX2_TEST_DATA "/silent.scn");
  EXPECT_EQ(r.exitCode, 3) << r.output;
  EXPECT_THAT(r.output, HasSubstr("phase stopModule NOT confirmed"));
  // Nothing of a query may show up, as the run stops at the unconfirmed phase.
  EXPECT_THAT(r.output, ::testing::Not(HasSubstr("query")));
}

std::string repeated(const std::string& lines, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += lines;
  return out;
}

// A module that was never terminated stays loaded: the maintenance library still holds
// its Server, the Server and the sinks its active object, and the module's thread may
// still be at work when the host ends. Each run must end without a fault.
TEST(Wex2Host, AModuleThatWasNotTerminatedStaysLoadedUntilTheProcessEnds) {
  // Every subscription is told separately, even under one id, so the single status event in
  // busy.scn sets off 1000 updates and the module is likely still at work when the last command is
  // done.
  const std::string connected = "phase initModule\nphase registerModule\n" +
                                repeated("subscribe A\n", 1000) + "phase connectModule\nsettle\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t updates;  // one observer told three pairs; the same observer 1000 times
  } scenarios[] = {
      {"pairs.scn",
       "phase initModule\nphase registerModule\nsubscribe A\nphase connectModule\n"
       "settle\n" +
           repeated("engine status 2\nengine lost\n", 3),
       6},
      {"busy.scn", connected + "engine status 1\nsleep 1\n", 1000},
  };
  for (const auto& scenario : scenarios) {
    const auto path = scenarioFile(scenario.name, scenario.text);
    // Whether a fault shows depends on thread timing, so one good run would prove little.
    for (int run = 0; run < 5; ++run) {
      auto r = runProgram(kHost + " " + kModule + " --scenario " + path);
      ASSERT_EQ(r.exitCode, 0) << scenario.name << " run " << run << "\n" << r.output;
      // Before it ends, the host waits until what the scenario set off has been told.
      std::size_t updates = 0;
      // Counts true and false updates alike. In pairs.scn, three rounds of two events for one
      // subscription make 6.
      for (auto at = r.output.find("update A "); at != std::string::npos;
           at = r.output.find("update A ", at + 1)) {
        ++updates;
      }
      EXPECT_EQ(updates, scenario.updates) << scenario.name << " run " << run;
    }
  }
}

// The same when a phase is not confirmed in time behind a long queue of events: the host
// gives up and ends with 3 while the module's thread still works through the queue.
TEST(Wex2Host, AnUnconfirmedPhaseBehindQueuedWorkEndsWithExitThreeAndNoFault) {
  // At one update per event and subscription, as in the test above, 4000 events for 1000
  // subscriptions make 4 million updates. The confirmation of prepareModule has to wait behind
  // them, well past the time-out.
  const auto path = scenarioFile(
      "queued.scn", "phase initModule\nphase registerModule\n" + repeated("subscribe A\n", 1000) +
                        "phase connectModule\nsettle\n" +
                        repeated("engine status 2\nengine lost\n", 2000) +
                        "sleep 5\nphase prepareModule\n");
  for (int run = 0; run < 5; ++run) {
    // The output may be huge, so a failure prints only its last 2000 bytes.
    auto r = runProgram(kHost + " " + kModule + " --timeout 50 --scenario " + path);
    // The module's thread still writes updates: only the host's own lines are looked for.
    ASSERT_EQ(r.exitCode, 3) << "run " << run << "\n"
                             << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000
                                                                       : 0);
    EXPECT_NE(r.output.find("phase prepareModule NOT confirmed"), std::string::npos);
  }
}

// Observer ids come from the scenario: the text form shows their controls as escapes, so
// that none reaches the terminal, as the JSON form escapes them.
TEST(Wex2Host, TextOutputShowsControlsInIdsAsEscapes) {
  // The id holds an escape sequence that sets a terminal's title, ended by the byte 0x07, and then
  // U+009B with 2J, which clears the screen. The literal is split before 2J because 2 is a hex
  // digit and would be drawn into the escape.
  const auto path = scenarioFile("hostile-id.scn",
                                 "phase initModule\nphase registerModule\n"
                                 "subscribe A\x1b]0;owned\x07\xc2\x9b"
                                 "2J\nphase connectModule\n"
                                 "settle\nengine status 2\nsettle\n");
  auto r = runProgram(kHost + " " + kModule + " --scenario " + path);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("subscribe A\\x1B]0;owned\\x07\\u009B2J\n"));
  EXPECT_THAT(r.output, HasSubstr("update A\\x1B]0;owned\\x07\\u009B2J true\n"));
  // Looks through the entire output, so the raw bytes may not slip out on any other line either.
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.output.find("\xc2\x9b"), std::string::npos);
}

TEST(RunProgram, ASanitizerReportFailsTheTestWhateverTheExitCode) {
  // The echo command itself succeeds; the failure is raised by runProgram on seeing the report in
  // the output. This macro catches that failure and checks that its text contains the given words.
  EXPECT_NONFATAL_FAILURE(runProgram("echo ==1==ERROR: AddressSanitizer: heap-use-after-free"),
                          "wrote a sanitizer report: ==1==ERROR: AddressSanitizer");
  EXPECT_NONFATAL_FAILURE(runProgram("echo x.cpp:3:5: runtime error: signed integer overflow"),
                          "runtime error: signed integer overflow");
}

TEST(Wex2Host, UsageErrorsBeginWithTheProgramsNameAndHelpWithTheUsageLine) {
  // The elements are all std::string, as the braced list must have one type; a bare literal among
  // them would not compile.
  for (const std::string& arguments :
       {std::string(), kModule + " --no-such-option", kModule + " --trace 1,x",
        kModule + " --timeout 0", kModule + " --scenario /nonexistent.scn", kModule + " extra",
        std::string("--json")}) {
    auto r = runProgram(kHost + " " + arguments);
    EXPECT_EQ(r.exitCode, 2) << arguments;
    EXPECT_EQ(r.output.rfind("wex2-host: ", 0), 0u) << arguments << "\n" << r.output;
  }
  auto help = runProgram(kHost + " --help");
  EXPECT_EQ(help.output.rfind("Usage: wex2-host [OPTIONS] library\n", 0), 0u) << help.output;
}

// The exit codes: "  N  meaning" lines after --help's "Exit codes:", "| N | meaning |" rows
// of the page's table under "## Exit codes".
std::map<int, std::string> exitCodesListed(const std::string& text, const std::string& heading,
                                           const std::string& rowPattern) {
  std::map<int, std::string> codes;
  const auto from = text.find(heading);
  // A missing heading gives an empty map, which the caller's checks turn into a failure.
  if (from == std::string::npos) return codes;
  std::istringstream lines(text.substr(from + heading.size()));
  // Boost's, not std::regex: GCC 12's std::regex does not build warning-free with the
  // sanitizers' optimisation.
  const boost::regex row(rowPattern);
  boost::smatch m;
  for (std::string line; std::getline(lines, line);) {
    // The whole line must match. Lines before the first row, such as a table's header and rule,
    // are passed over; the first line after the rows that does not match ends the list, so similar
    // text further down is not read.
    if (boost::regex_match(line, m, row)) {
      codes[std::stoi(m[1])] = m[2];
    } else if (!codes.empty()) {
      break;
    }
  }
  return codes;
}

TEST(Wex2Host, HelpAndItsPageListTheSameExitCodes) {
  auto help = runProgram(kHost + " --help");
  // If the page cannot be opened, its text stays empty and the two maps differ.
  std::ifstream page(WEX2_HOST_PAGE);
  std::stringstream pageText;
  pageText << page.rdbuf();
  const auto fromHelp = exitCodesListed(help.output, "Exit codes:\n", R"(  (\d+)  (.*))");
  const auto fromPage =
      exitCodesListed(pageText.str(), "## Exit codes\n", R"(\| (\d+) \| (.*) \|)");
  // Without this check two empty maps would compare equal and the test would pass on nothing.
  EXPECT_EQ(fromHelp.size(), 7u) << help.output;
  EXPECT_EQ(fromHelp, fromPage);
}

TEST(Wex2Host, HelpDescribesTheExitCodes) {
  auto r = runProgram(kHost + " --help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.output, HasSubstr("GetWex2Module"));
  EXPECT_THAT(r.output, HasSubstr("not confirmed within the time-out"));
}

}  // namespace
