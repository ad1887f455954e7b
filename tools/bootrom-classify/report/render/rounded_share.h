// A share (failed of uploads and the like) as the summary's JSON and CSV write it: to four
// decimals, rounded half up, from the counts alone, so that both forms give one figure.
//
//   roundedShare(3, 40)   // 0.075; empty when `whole` is 0
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bootrom_classify {

inline std::optional<double> roundedShare(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return std::nullopt;
  // Exact while part * 20000 + whole fits in 64 bits; past that (merged counts of some
  // 10^15) in long double, whose rounding can differ only at an exact half.
  constexpr std::uint64_t kExact = UINT64_MAX / 20001;
  const std::uint64_t tenThousandths =
      part <= kExact && whole <= kExact
          ? (part * 20000 + whole) / (2 * whole)
          : static_cast<std::uint64_t>(std::min(  // a part past its whole stays in range
                static_cast<long double>(part) * 10000.0L / static_cast<long double>(whole) + 0.5L,
                9.2e18L));
  return static_cast<double>(tenThousandths) / 10000.0;
}

}  // namespace bootrom_classify
