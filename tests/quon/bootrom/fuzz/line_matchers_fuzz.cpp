// Fuzzed console text through the generated line matchers and through Boost.Regex
// (Bootrom::parseLine), line by line and as one line with its line feeds: any difference
// in types or records is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "matcher_difference.h"

using zib::telvik::quon::testing::matcherDifference;

namespace {

void check(std::string_view line) {
  std::string difference;
  try {
    difference = matcherDifference(line);
  } catch (const std::runtime_error&) {
    return;  // Boost.Regex gave up on the line (its complexity limits): nothing to compare
  }
  if (!difference.empty()) {
    std::fprintf(stderr, "the line matchers differ from Boost.Regex: %s\n", difference.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text);
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    check(text.substr(at, end - at));
    at = end + 1;
  }
  return 0;
}
