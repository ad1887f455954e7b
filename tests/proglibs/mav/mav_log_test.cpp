/*
 * Tests the logging library together with the controls that tests and hosts use on it. A message
 * is built first, by mav_trc_msg or mav_sds_fatal, and the result is passed to mav_trc_log or
 * mav_sds_log, which writes the record. A mav::Recorder offers two views of this: calls() lists
 * the library calls, records() only what was written. Trace levels and the output setting outlast
 * a single test, so the tests that change them set them again at their end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "mav_control.h"

namespace {

struct LevelsOff : ::testing::Test {
  // Runs after a failed assertion too, so levels switched on here do not reach later tests.
  void TearDown() override { mav::setAllTraceLevels(false); }
};

TEST_F(LevelsOff, OnlyTheLevelsSetAreEnabled) {
  mav::setTraceLevels({1, 3});
  EXPECT_NE(trace_enabled(1), 0);
  EXPECT_EQ(trace_enabled(2), 0);
  EXPECT_NE(trace_enabled(3), 0);
  // Numbers below and above the usable levels are answered as off.
  EXPECT_EQ(trace_enabled(-1), 0);
  EXPECT_EQ(trace_enabled(1000), 0);
}

TEST_F(LevelsOff, ARecorderSeesEveryCallInOrderWithItsArgumentsAndThread) {
  mav::setTraceLevels({2});
  mav::Recorder recorder;
  std::thread([] {
    // The message is an argument of mav_trc_log, so its call is recorded first. The join puts all
    // three calls of this thread ahead of the two below.
    if (trace_enabled(2)) mav_trc_log("f.cpp", 7, "ns::f", "RALOS", mav_trc_msg("[n=%d]", 5));
  }).join();
  mav_sds_log("g.cpp", 9, "ns::g", "KELS", mav_sds_fatal(1, 11504, "bad %s", "thing"));

  const auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].function, mav::Function::TraceEnabled);
  EXPECT_EQ(calls[0].result, 1);
  EXPECT_EQ(calls[1].function, mav::Function::TrcMsg);
  EXPECT_EQ(calls[1].format, "[n=%d]");
  EXPECT_EQ(calls[1].text, "[n=5]");
  EXPECT_EQ(calls[2].function, mav::Function::TrcLog);
  EXPECT_EQ(calls[2].line, 7);
  EXPECT_NE(calls[2].thread, std::this_thread::get_id());
  EXPECT_EQ(calls[3].code, 11504);
  EXPECT_EQ(calls[4].thread, std::this_thread::get_id());

  const auto records = recorder.records();
  // Of the five calls only mav_trc_log and mav_sds_log write a record.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, 2);
  EXPECT_EQ(mav::formatRecord(records[0]), "mav TRACE(2) RALOS ns::f [f.cpp:7] [n=5]");
  EXPECT_EQ(mav::formatRecord(records[1]), "mav FATAL(1,11504) KELS ns::g [g.cpp:9] bad thing");
}

// Format texts are C99 printf's on every platform, sizes and 64-bit values included
// (the C run time that mingw uses by default knows neither %zu nor %lld).
TEST(MessageFormat, SizesAndLongLongsPrintAsC99Says) {
  mav::Recorder recorder;
  // -9000000000 does not fit into 32 bits, so a conversion that reads too little prints a wrong
  // number and may also misplace the string behind it.
  mav_sds_log(
      "h.cpp", 1, "ns::h", "KELS",
      mav_sds_fatal(1, 11504, "%zu %lld %s", std::size_t{4000000000u}, -9000000000LL, "end"));
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "4000000000 -9000000000 end");
}

TEST(TraceLevelSetting, ParsesListsAndAllAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int> levels;
    // Kept apart from the list: "all" sets this flag and leaves levels empty.
    bool all;
  };
  const Case cases[] = {
      {"1", true, {1}, false},  {"1,2", true, {1, 2}, false}, {"all", true, {}, true},
      {"", false, {}, false},   {"1,", false, {}, false},     {"x", false, {}, false},
      {"-1", false, {}, false}, {"64", false, {}, false},     {"1,,2", false, {}, false},
  };
  for (const auto& c : cases) {
    std::vector<int> levels;
    bool all = false;
    EXPECT_EQ(mav::parseTraceLevels(c.text, levels, all), c.ok) << c.text;
    // After a refusal the contents of levels and all are left open, so callers should look at the
    // result first.
    if (c.ok) {
      EXPECT_EQ(levels, c.levels) << c.text;
      EXPECT_EQ(all, c.all) << c.text;
    }
  }
}

// A host asks where records go before it turns standard error off, so that a file the
// settings name keeps its records.
TEST(Output, RecordsGoWhereTheSettingSaysAndTheSettingReadsBack) {
  const std::string before = mav::outputSetting();
  const std::string file = ::testing::TempDir() + "mav-output-test.log";
  // The file is compared as a whole at the end, so nothing from an earlier run may remain in it.
  std::remove(file.c_str());
  ASSERT_TRUE(mav::setOutput(file));
  EXPECT_EQ(mav::outputSetting(), file);
  mav_sds_log("o.cpp", 3, "ns::o", "KELS", mav_sds_fatal(1, 11504, "to the file"));
  ASSERT_TRUE(mav::setOutput("off"));
  EXPECT_EQ(mav::outputSetting(), "off");
  mav_sds_log("o.cpp", 4, "ns::o", "KELS", mav_sds_fatal(1, 11504, "to nowhere"));
  // The folder does not exist, so opening must fail, and the setting stays as it was.
  EXPECT_FALSE(mav::setOutput(::testing::TempDir() + "no-such-folder/x.log"));
  EXPECT_EQ(mav::outputSetting(), "off");  // a file that cannot be opened changes nothing

  std::ifstream in(file);
  std::stringstream written;
  written << in.rdbuf();
  // Exact equality also shows that the record written while output was off did not land here.
  EXPECT_EQ(written.str(), "mav FATAL(1,11504) KELS ns::o [o.cpp:3] to the file\n");
  mav::setOutput(before);
}

}  // namespace
