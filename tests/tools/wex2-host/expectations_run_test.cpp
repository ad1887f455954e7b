// The host as the integrator's test runner: scenarios with expectations, --strict, the
// closing record, and the logging settings' file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host_under_test.h"
#include "run_program.h"

namespace {

using kels::testing::runProgram;
using ::testing::HasSubstr;
using ::testing::Not;

using wex2host::testing::kHost;
using wex2host::testing::kModule;
using wex2host::testing::scenarioFile;

// Works on its own copy of the text. The search resumes behind the text just put in, so a
// replacement that itself contains `what` is not replaced again. `what` must not be empty: an
// empty string is found at every position and the loop would not end. With "{file}" and
// "/tmp/a.scn", "{file}:7" becomes "/tmp/a.scn:7".
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Lines 1 to 4: the module connected, observer A subscribed.
const std::string kConnected =
    "phase initModule\nphase registerModule\nsubscribe A\nphase connectModule\n";

// Each case a small scenario, the options it runs with, its exit status and what it
// says ("{file}" stands for the scenario's path); `never` must not be said.
TEST(Wex2HostExpectations, EachScenarioEndsWithItsStatusAndSaysWhatFailedWhere) {
  struct Case {
    const char* name;
    std::string text;
    // Goes between the module's path and --scenario. Options that begin with the silent module's
    // path replace the usual module.
    std::string options;
    int exitCode;
    // Each text must occur somewhere in the output; their order is not checked.
    std::vector<std::string> says;
    std::string never;
  };
  const Case cases[] = {
      {"met",
       kConnected + "expect nothing\nengine status 2\nexpect update A true\nexpect nothing\n"
                    "query\nexpect query true\nphases\nexpect phase terminateModule\n"
                    "expect unloaded\n",
       "--strict",
       0,
       {"end: module unloaded; 0 fatal diagnostics; 0 expectations failed; exit 0"},
       "expected"},
      {"value",
       kConnected + "engine status 2\nexpect update A false\n",
       "",
       1,
       {"{file}:6: expected update A false\n  happened instead: phase initModule confirmed, "
        "phase registerModule confirmed, phase connectModule confirmed, update A true\n"},
       ""},
      // In the order written: what matched the first is behind the second.
      {"order",
       kConnected + "engine status 2\nengine lost\nexpect update A false\n"
                    "expect update A true\n",
       "",
       1,
       {"{file}:8: expected update A true\n  happened instead: nothing\n"},
       "{file}:7"},
      // Each run of expect lines sees what happened since the one before.
      {"window",
       kConnected + "engine status 2\nexpect update A true\nengine mode 1\n"
                    "expect update A true\n",
       "",
       1,
       {"{file}:8: expected update A true\n  happened instead: nothing\n"},
       "{file}:6"},
      {"nothing",
       kConnected + "engine status 2\nexpect nothing\n",
       "",
       1,
       {"{file}:6: expected nothing\n", "update A true\n"},
       ""},
      {"fatal",
       "phase connectModule\nexpect fatal \"connectModule without its working\"\n"
       "expect fatal \"no such text\"\n",
       "",
       1,
       {"{file}:3: expected fatal \"no such text\"\n  happened instead: phase connectModule "
        "confirmed\n"},
       "{file}:2"},
      {"phase",
       "phase initModule\nexpect phase registerModule\n",
       "",
       1,
       {"{file}:2: expected phase registerModule confirmed\n"},
       ""},
      {"unloaded",
       "phase initModule\nexpect unloaded\n",
       "",
       1,
       {"{file}:2: expected unloaded\n  happened instead: the module was kept loaded: "
        "terminateModule was not confirmed\n"},
       ""},
      {"kept",
       "phase initModule\nexpect kept\n",
       "",
       0,
       {"end: module kept loaded (terminateModule was not confirmed)"},
       ""},
      {"fatal-strict",
       "phase connectModule\nphase initModule\nphase terminateModule\n",
       "--strict",
       1,
       {"wex2-host: --strict: 1 fatal diagnostics\n"},
       ""},
      {"fatal-plain",
       "phase connectModule\nphase initModule\nphase terminateModule\n",
       "",
       0,
       {"1 fatal diagnostics"},
       "--strict"},
      {"kept-strict",
       "phase initModule\n",
       "--strict",
       1,
       {"wex2-host: --strict: the module was kept loaded: terminateModule was not confirmed\n"},
       ""},
      {"undelivered-strict",
       "phase initModule\nphase registerModule\nengine status 2\nphases\n",
       "--strict",
       1,
       {"{file}:3: --strict: engine connectionStatusChanged was not delivered: no session is "
        "open\n"},
       ""},
      {"undelivered",
       "phase initModule\nphase registerModule\nengine status 2\nphases\n",
       "",
       0,
       {"engine connectionStatusChanged 2 (not delivered: no session is open)\n"},
       ""},
      {"startup-undelivered",
       "engine startup7\n",
       "--strict",
       1,
       {"engine startupEvent7 (not delivered: no start-up registration is held)\n"},
       ""},
      // A phase not confirmed ends the run at once, whatever failed before.
      {"unconfirmed",
       "phase initModule\nexpect phase stopModule\nphase stopModule\nquery\n",
       SILENT_MODULE_PATH " --module SILENT --timeout 50",
       3,
       {"{file}:2: expected phase stopModule confirmed\n",
        "wex2-host: phase stopModule was not confirmed within 50 ms\n",
        "end: module kept loaded (phase stopModule was not confirmed)"},
       "query true"},
  };
  // Checks that do not abort, so one failing case still lets the later ones run; the case's name
  // and the output tell which one it was.
  for (const auto& c : cases) {
    const auto path = scenarioFile(std::string("expect-") + c.name + ".scn", c.text);
    // Only the start of the options counts: find gives 0 there and npos for options without that
    // path, which then get kModule.
    const std::string library = c.options.find(SILENT_MODULE_PATH) == 0 ? "" : kModule + " ";
    auto r = runProgram(kHost + " " + library + c.options + " --scenario " + path);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.output;
    for (const auto& said : c.says) {
      EXPECT_THAT(r.output, HasSubstr(replaced(said, "{file}", path))) << c.name;
    }
    // An empty `never` means there is nothing to rule out. Without this test the check would fail
    // for such a case, since every output contains the empty string.
    if (!c.never.empty()) {
      EXPECT_THAT(r.output, Not(HasSubstr(replaced(c.never, "{file}", path)))) << c.name;
    }
  }
}

// Keeps the lines that begin with '{' and skips other text printed between them. A line that
// begins so but is not valid JSON makes parse throw, which fails the calling test.
std::vector<nlohmann::json> jsonLines(const std::string& output) {
  std::vector<nlohmann::json> out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '{') out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

TEST(Wex2HostExpectations, TheClosingRecordSaysHowTheRunEnded) {
  const auto path = scenarioFile("closing.scn",
                                 "phase connectModule\nexpect nothing\nphase initModule\n"
                                 "expect phase initModule\nexpect kept\n");
  auto r = runProgram(kHost + " " + kModule + " --json --strict --scenario " + path);
  ASSERT_EQ(r.exitCode, 1) << r.output;
  const auto lines = jsonLines(r.output);
  // Must stop the test here, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // Taking the last record also checks that nothing in JSON follows the closing one.
  const auto& end = lines.back();
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["module"], "kept");
  EXPECT_EQ(end["keptBecause"], "terminateModule was not confirmed");
  EXPECT_EQ(end["fatal"], 1);
  // Compared as a whole: exactly one failure, with these two keys and no others, so a key added to
  // the entries has to be added here too.
  EXPECT_EQ(end["failed"], nlohmann::json::parse(R"([{"line": 2, "expected": "nothing"}])"));
  // Two things that --strict objects to hold here, as the cases above show them singly: a fatal
  // diagnostic and a module kept loaded.
  EXPECT_EQ(end["strictFailures"].size(), 2u) << end;
  EXPECT_EQ(end["exit"], 1);
  std::vector<std::pair<int, bool>> checked;
  for (const auto& j : lines) {
    // The records are const, so [] may only ask for keys that exist: every record needs "event",
    // and an "expect" record also "line" and "met".
    if (j["event"] == "expect") checked.emplace_back(j["line"], j["met"]);
  }
  EXPECT_EQ(checked, (std::vector<std::pair<int, bool>>{{2, false}, {4, true}, {5, true}}));
}

TEST(Wex2HostExpectations, TheSamplesMeetTheirExpectations) {
  for (const char* sample : {"two-clients", "late-subscriber", "out-of-order", "startup-events"}) {
    // WEX2_SAMPLES has to be a string literal, since it is joined to its neighbours before any +
    // is applied.
    auto r = runProgram(kHost + " " + kModule + " --scenario " WEX2_SAMPLES "/" + sample + ".scn");
    EXPECT_EQ(r.exitCode, 0) << sample << "\n" << r.output;
    EXPECT_THAT(r.output, HasSubstr("0 expectations failed")) << sample;
  }
  // Two of them are tests that --strict holds too.
  for (const char* sample : {"two-clients", "late-subscriber"}) {
    // out-of-order cannot join this list: it raises fatal diagnostics, which --strict turns into
    // exit status 1.
    auto r = runProgram(kHost + " " + kModule + " --strict --scenario " WEX2_SAMPLES "/" + sample +
                        ".scn");
    EXPECT_EQ(r.exitCode, 0) << sample << "\n" << r.output;
  }
}

#if !defined(_WIN32)
// The logging settings name a file: every trace and fatal record reaches it, and the
// host's own output still shows them, once.
TEST(Wex2HostLogging, RecordsReachTheFileMavLogNames) {
  const std::string log = ::testing::TempDir() + "wex2-host-mav.log";
  // A file left by an earlier run could satisfy the checks below even if this run wrote nothing.
  std::remove(log.c_str());
  // Setting a variable in front of the command is POSIX shell syntax, hence the exclusion of
  // Windows.
  auto r = runProgram("MAV_LOG=" + log + " " + kHost + " " + kModule +
                      " --trace 1 --scenario " WEX2_SAMPLES "/out-of-order.scn");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::ifstream in(log);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_THAT(written.str(), HasSubstr("mav TRACE(1) KELS"));
  std::size_t fatal = 0;
  // Counts the records of this one code, stepping one character past each match. The exact total
  // catches a record that is lost as well as one that is written twice.
  for (auto at = written.str().find("mav FATAL(1,11504)"); at != std::string::npos;
       at = written.str().find("mav FATAL(1,11504)", at + 1)) {
    ++fatal;
  }
  EXPECT_EQ(fatal, 4u) << written.str();
  // The host prints a fatal in its own form, "fatal 11504", while "mav FATAL" is the form used in
  // the file. Finding the latter in the output would mean that the record was shown a second time.
  EXPECT_THAT(r.output, HasSubstr("fatal 11504 KELS"));
  EXPECT_THAT(r.output, Not(HasSubstr("mav FATAL")));

  // Without MAV_LOG the records would go to standard error: the host shows them instead.
  auto plain = runProgram(kHost + " " + kModule + " --scenario " WEX2_SAMPLES "/out-of-order.scn");
  EXPECT_THAT(plain.output, Not(HasSubstr("mav FATAL")));
}
#endif

}  // namespace
