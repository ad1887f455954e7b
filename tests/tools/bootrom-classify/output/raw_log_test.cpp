// The raw log's file: a folder's dated names, a second one in the same second made
// beside the first, an existing file refused, and a failed write told once.
#include "raw_log.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

namespace fs = std::filesystem;

// 2026-12-22 10:00:01 in local time, whatever the zone of the machine.
std::chrono::system_clock::time_point localMoment() {
  // The fields count from 1900 for years and from 0 for months, so 126 and 11 mean December 2026;
  // tm_min isn't set and stays 0 from the braces.
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 22;
  at.tm_hour = 10;
  at.tm_sec = 1;
  // A negative value has mktime work out daylight saving itself; a fixed 0 or 1 could shift the
  // hour in some zones.
  at.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&at));
}

class RawLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and a clock count make the folder's name, which keeps tests and repeated
    // runs apart.
    folder =
        fs::temp_directory_path() /
        ("raw-log-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(RawLogFiles, AFolderGetsDatedNamesThatNeverReplaceOneAnother) {
  const auto now = localMoment();
  EXPECT_EQ(datedLogName(now, 1), "bootrom-console-20261222-100001.log");
  {
    const auto first = RawLog::open(folder.string(), false, now);
    const auto second = RawLog::open(folder.string(), true, now);
    EXPECT_EQ(first->path(), (folder / "bootrom-console-20261222-100001.log").string());
    EXPECT_EQ(second->path(), (folder / "bootrom-console-20261222-100001-2.log").string());
    EXPECT_FALSE(first->write("one\n", 4));
    EXPECT_FALSE(second->write("two\n", 4));
  }
  EXPECT_EQ(fileText((folder / "bootrom-console-20261222-100001.log").string()), "one\n");
  EXPECT_EQ(fileText((folder / "bootrom-console-20261222-100001-2.log").string()), "two\n");
}

TEST_F(RawLogFiles, AnExistingFileIsRefusedUnlessAppendedTo) {
  const std::string path = (folder / "ticket.log").string();
  std::ofstream(path, std::ios::binary) << "before\n";
  try {
    RawLog::open(path, false, localMoment());
    FAIL() << "opened an existing file";
  } catch (const RawLogError& e) {
    EXPECT_TRUE(e.exists);
    EXPECT_EQ(e.path, path);
  }
  RawLog::open(path, true, localMoment())->write("after\n", 6);
  EXPECT_EQ(fileText(path), "before\nafter\n");
}

#if !defined(_WIN32)
TEST_F(RawLogFiles, AFailedWriteIsToldOnceAndNothingMoreIsWritten) {
  const auto log = RawLog::open("/dev/full", true, localMoment());
  const std::optional<std::string> failure = log->write("DLM,DEEPSLEEP IN\n", 17);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "No space left on device");
  EXPECT_FALSE(log->write("DLM,DEEPSLEEP OUT\n", 18));
}
#endif

}  // namespace
}  // namespace bootrom_classify
