// Counts added and multiplied so that a result past what 64 bits hold is refused, never
// wrapped: a summary read from elsewhere may carry any count its format allows, and two
// of them may add up to more than either.
//
//   std::uint64_t total = 0;
//   addCount(total, capture.lines);              // throws CountOverflow past 2^64 - 1
//   const std::uint64_t n = countProduct(tries, successes);
#pragma once

#include <cstdint>
#include <stdexcept>

namespace bootrom_classify {

struct CountOverflow : std::overflow_error {
  CountOverflow() : std::overflow_error("counts add up past 18446744073709551615") {}
};

inline void addCount(std::uint64_t& into, std::uint64_t n) {
  if (__builtin_add_overflow(into, n, &into)) throw CountOverflow();
}

inline std::uint64_t countProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) throw CountOverflow();
  return product;
}

}  // namespace bootrom_classify
