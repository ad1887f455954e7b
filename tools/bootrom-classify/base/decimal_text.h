// appendNumber appends the decimal digits of an integer, without a std::string of its
// own as std::to_string makes: for output that writes many numbers.
//
//   appendNumber(out, line);   // "42"
#pragma once

#include <charconv>
#include <string>

namespace bootrom_classify {

template <typename Integer>
void appendNumber(std::string& out, Integer number) {
  char digits[24];  // 20 digits of a 64-bit number, and a sign
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace bootrom_classify
