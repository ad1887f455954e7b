// Texts of an enumeration's values from one table in declaration order, so that each
// renderer names a value the same way and a new value is one line in one table:
//
//   const char* const names[] = {"ok", "failed", "incomplete"};  // as Outcome declares them
//   return textOf(names, outcome);
#pragma once

#include <cstddef>

namespace bootrom_classify {

template <typename Enum, std::size_t N>
const char* textOf(const char* const (&texts)[N], Enum value) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? texts[index] : "";
}

}  // namespace bootrom_classify
