// The sizes --max-line takes, as a table: the suffixes, their limits, and the words that
// are no size. Through the tool only the default and a few sizes are met.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "options.h"

namespace bootrom_classify {
namespace {

TEST(ParseSize, ReadsBinaryMultiplesAndRefusesWhatIsNoSize) {
  constexpr std::size_t kMaxSize = static_cast<std::size_t>(-1);
  const struct {
    std::string text;
    std::optional<std::size_t> size;
  } cases[] = {
      {"4096", 4096},
      {"1", 1},
      {"512K", std::size_t(512) << 10},
      {"64M", std::size_t(64) << 20},
      {"1G", std::size_t(1) << 30},
      {"64m", std::size_t(64) << 20},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"12X", std::nullopt},
      {"-1", std::nullopt},
      {"1.5M", std::nullopt},
      {" 64M", std::nullopt},
      {"64M ", std::nullopt},
      {"99999999999999999999", std::nullopt},                     // more than any size
      {std::to_string(kMaxSize / 1024 + 1) + "K", std::nullopt},  // overflows with its unit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseSize(c.text), c.size);
  }
}

}  // namespace
}  // namespace bootrom_classify
