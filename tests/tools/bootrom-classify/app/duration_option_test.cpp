// The DURATION of --timeout and --settle: what is one, and what is refused.
#include "duration_option.h"

#include <gtest/gtest.h>

namespace bootrom_classify {
namespace {

TEST(DurationOption, ReadsANumberAndItsUnit) {
  using std::chrono::milliseconds;
  EXPECT_EQ(parseDuration("500ms"), milliseconds(500));
  EXPECT_EQ(parseDuration("90s"), milliseconds(90000));
  EXPECT_EQ(parseDuration("2m"), milliseconds(120000));
  EXPECT_EQ(parseDuration("1h"), milliseconds(3600000));
  EXPECT_EQ(parseDuration("168h"), milliseconds(kLongestDuration));
}

TEST(DurationOption, RefusesWhatIsNotOne) {
  for (const char* text : {"", "90", "s", "0s", "0ms", "-5s", "1.5s", "90 s", " 90s", "90S",
                           "1m30s", "5d", "169h", "10081m", "99999999999999999999s"}) {
    EXPECT_FALSE(parseDuration(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace bootrom_classify
