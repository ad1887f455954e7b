// The handler for failed Boost assertions: it loads the logging library by name for
// every failure and reports through it, or stays silent when it cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "assertion_hook.h"
#include "library_loader.h"
#include "mav_control.h"

namespace zib::telvik::quon {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Loads and looks up through the platform, but only what it is told to offer; records
// what was asked of it.
class FakeLoader : public ILibraryLoader {
 public:
  bool libraryPresent = true;
  std::set<std::string> exported{"mav_sds_log", "mav_sds_fatal"};
  std::vector<std::string> loads, lookUps;

  void* load(const char* fileName) override {
    loads.push_back(fileName);
    return libraryPresent ? platformLibraryLoader().load(fileName) : nullptr;
  }
  LibraryFunction lookUp(void* library, const char* name) override {
    lookUps.push_back(name);
    return exported.count(name) ? platformLibraryLoader().lookUp(library, name) : nullptr;
  }
};

constexpr const char* kExpression = "0 != m_pimpl.get()";
constexpr const char* kFunction = "const traits& boost::basic_regex<...>::get_traits() const";
constexpr const char* kFile = "/usr/include/boost/regex/v5/basic_regex.hpp";

class AssertionHook : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }

  void failOnce() { boost::assertion_failed(kExpression, kFunction, kFile, 609); }

  FakeLoader loader;
  ScopedAssertionLoader scoped{loader};
  mav::Recorder recorder;
};

TEST_F(AssertionHook, ReportsOneFatalDiagnosticAndReturns) {
  failOnce();
  const std::vector<mav::Call> calls = recorder.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, mav::Function::SdsFatal);
  EXPECT_EQ(calls[0].severity, 1);
  EXPECT_EQ(calls[0].code, 11504);
  EXPECT_EQ(calls[0].format, "assertion (%s) failed: %s");
  EXPECT_EQ(calls[0].text, "assertion (0 != m_pimpl.get()) failed: ");
  EXPECT_EQ(calls[1].function, mav::Function::SdsLog);
  EXPECT_EQ(calls[1].file, kFile);
  EXPECT_EQ(calls[1].line, 609);
  EXPECT_EQ(calls[1].functionName, kFunction);
  EXPECT_EQ(calls[1].domain, "BOOST");
  EXPECT_EQ(calls[1].text, calls[0].text);
  EXPECT_THAT(loader.loads, ElementsAre("orx.mav.dll"));
  EXPECT_THAT(loader.lookUps, ElementsAre("mav_sds_log", "mav_sds_fatal"));
}

TEST_F(AssertionHook, AssertionsWithAMessageReportIt) {
  boost::assertion_failed_msg("x > 0", "x must be positive", kFunction, kFile, 7);
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].message, "assertion (x > 0) failed: x must be positive");
}

TEST_F(AssertionHook, SilentWithoutTheLibrary) {
  loader.libraryPresent = false;
  failOnce();
  EXPECT_THAT(recorder.calls(), IsEmpty());
  EXPECT_THAT(loader.loads, ElementsAre("orx.mav.dll"));
  EXPECT_THAT(loader.lookUps, IsEmpty());
}

TEST_F(AssertionHook, SilentWhenOnlyOneFunctionIsExported) {
  for (const char* only : {"mav_sds_log", "mav_sds_fatal"}) {
    loader.exported = {only};
    loader.lookUps.clear();
    failOnce();
    EXPECT_THAT(recorder.calls(), IsEmpty()) << only;
    EXPECT_THAT(loader.lookUps, ElementsAre("mav_sds_log", "mav_sds_fatal")) << only;
  }
}

TEST_F(AssertionHook, EveryFailureLoadsAndLooksUpAnew) {
  failOnce();
  failOnce();
  EXPECT_EQ(recorder.records().size(), 2u);
  EXPECT_THAT(loader.loads, ElementsAre("orx.mav.dll", "orx.mav.dll"));
  EXPECT_EQ(loader.lookUps.size(), 4u);
}

TEST(PlatformLibraryLoader, FindsTheLoggingLibraryByItsWindowsName) {
  ILibraryLoader& loader = platformLibraryLoader();
  void* library = loader.load("orx.mav.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(loader.lookUp(library, "mav_sds_fatal"), nullptr);
  EXPECT_EQ(loader.lookUp(library, "no_such_function"), nullptr);
  EXPECT_EQ(loader.load("no-such-library.dll"), nullptr);
}

// Matching with an expression that was never compiled fails Boost's own assertion; the
// report reaches standard error, then Boost's code goes on and crashes. The pattern keeps
// to what gtest's regular expressions take on every platform (Windows: no brackets).
TEST(AssertionHookDeathTest, BoostRegexReportsItsFailedAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        mav::setOutput("-");
        const boost::regex neverCompiled;
        boost::cmatch match;
        boost::regex_match("DLM,DEEPSLEEP IN", match, neverCompiled);
      },
      "mav FATAL\\(1,11504\\) BOOST .*basic_regex\\.hpp:.+\\] "
      "assertion \\(0 != m_pimpl\\.get\\(\\)\\) failed: ");
}

}  // namespace
}  // namespace zib::telvik::quon
