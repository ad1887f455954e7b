/*
 * Tries each '%' in turn and reads the digits just before it, moving on to the next '%' when they
 * give no whole figure from 0 to 100.
 */
#include "progress_percent.h"

#include <cstddef>

namespace bootrom_classify {

int percentIn(std::string_view text) {
  for (std::size_t percent = text.find('%'); percent != std::string_view::npos;
       percent = text.find('%', percent + 1)) {
    std::size_t digits = 0;
    while (digits < 3 && digits < percent && text[percent - digits - 1] >= '0' &&
           text[percent - digits - 1] <= '9') {
      ++digits;
    }
    if (digits == 0) continue;
    const std::size_t start = percent - digits;
    // In "12345%" the three digits taken are 345, and the 2 before them rules the figure out.
    if (start > 0) {
      const char before = text[start - 1];
      if ((before >= '0' && before <= '9') || before == '.' || before == ',' || before == '-') {
        continue;
      }
    }
    int value = 0;
    for (std::size_t i = start; i < percent; ++i) value = value * 10 + (text[i] - '0');
    // A larger figure is passed over: "150% 20%" gives 20.
    if (value <= 100) return value;
  }
  return -1;
}

}  // namespace bootrom_classify
