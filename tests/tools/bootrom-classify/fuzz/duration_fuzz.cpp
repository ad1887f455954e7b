// Fuzzed values of --timeout and --settle through parseDuration. A finding is a crash, a
// sanitizer report (an overflow among them), or a value that the plain reading of the
// text does not give: digits, then exactly one of the units, between one millisecond and
// the longest duration taken, worked out here in wide arithmetic.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "duration_option.h"

namespace {

// The milliseconds the text names, or -1 when it is no duration.
long double expected(std::string_view text) {
  std::size_t digits = 0;
  long double value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits++] - '0');
  }
  const std::string_view unit = text.substr(digits);
  long double scale = 0;
  if (unit == "ms") scale = 1;
  if (unit == "s") scale = 1000;
  if (unit == "m") scale = 60000;
  if (unit == "h") scale = 3600000;
  const long double longest = static_cast<long double>(
      std::chrono::milliseconds(bootrom_classify::kLongestDuration).count());
  if (digits == 0 || scale == 0 || value == 0 || value * scale > longest) return -1;
  return value * scale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = bootrom_classify::parseDuration(text);
  const long double wanted = expected(text);
  const long double got = parsed ? static_cast<long double>(parsed->count()) : -1;
  if (got != wanted) {
    std::fprintf(stderr, "finding: %.0Lf milliseconds for a text that gives %.0Lf\n", got, wanted);
    std::abort();
  }
  return 0;
}
