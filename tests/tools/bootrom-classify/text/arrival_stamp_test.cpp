// The stamps --save-stamps writes are read back by the built-in detection: the same text
// and the same seconds, on dates that test the calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "arrival_stamp.h"
#include "time_prefix.h"

namespace bootrom_classify {
namespace {

TEST(ArrivalStamp, IsReadBackAsTheTimeItWasMadeFor) {
  const struct {
    long long milliseconds;
    const char* text;
  } cases[] = {
      {1797933601123, "2026-12-22T10:00:01.123Z"},
      {1709251199999, "2024-02-29T23:59:59.999Z"},  // a leap day's last millisecond
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {0, "1970-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    const std::string line = arrivalStamp(std::chrono::system_clock::time_point(
                                 std::chrono::milliseconds(c.milliseconds))) +
                             "DLM,DEEPSLEEP IN";
    std::string_view rest = line;
    TimeStamp stamp;
    ASSERT_TRUE(TimePrefix::builtIn().strip(rest, stamp)) << line;
    EXPECT_EQ(rest, "DLM,DEEPSLEEP IN");
    EXPECT_EQ(stamp.text, c.text);
    ASSERT_TRUE(stamp.seconds.has_value());
    EXPECT_NEAR(*stamp.seconds, c.milliseconds / 1000.0, 0.0005) << c.text;
  }
}

}  // namespace
}  // namespace bootrom_classify
