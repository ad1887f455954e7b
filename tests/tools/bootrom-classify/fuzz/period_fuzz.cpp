// Fuzzed values of --baseline, --since and --until through parsePeriod and parseUtcSpan.
// A finding is a crash, a sanitizer report (an overflow among them), an exception other
// than PeriodError, or a span that the text does not name: a millisecond, ten or a hundred
// of them, a second, a minute or a day long, beginning on the day its first ten characters
// write, and a period that ends after it begins.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "period.h"

namespace {

[[noreturn]] void finding(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

void checkSpan(std::string_view text) {
  try {
    const bootrom_classify::UtcSpan span = bootrom_classify::parseUtcSpan(text);
    const std::int64_t length = span.end - span.begin;
    if (length != 1 && length != 10 && length != 100 && length != 1000 && length != 60000 &&
        length != 86400000)
      finding("a span of another length", text);
    if (bootrom_classify::dayTextOf(static_cast<double>(span.begin) / 1000.0) != text.substr(0, 10))
      finding("a span that begins on another day", text);
  } catch (const bootrom_classify::PeriodError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkSpan(text);
  try {
    const bootrom_classify::Period period = bootrom_classify::parsePeriod(text);
    if (period.end <= period.begin) finding("a period that ends before it begins", text);
    period.wholeDays();
  } catch (const bootrom_classify::PeriodError&) {
  }
  return 0;
}
