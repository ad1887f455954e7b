// Fuzzed console text through Bootrom::parse and through the literal algorithm, with
// trace level 2 on: any difference in records, trace calls or exceptions is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bootrom.h"
#include "literal_parse.h"
#include "mav_control.h"
#include "recorded_parse.h"

using zib::telvik::quon::Bootrom;
using namespace zib::telvik::quon::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    mav::setOutput("off");
    mav::setTraceLevels({2});
    return true;
  }();
  (void)quiet;
  const std::string message(reinterpret_cast<const char*>(data), size);
  const RecordedParse expected = recordParse(literalParse, message);
  const RecordedParse actual = recordParse(&Bootrom::parse, message);
  const std::string difference = firstDifference(actual, expected);
  if (!difference.empty()) {
    std::fprintf(stderr, "Bootrom::parse differs from the literal algorithm: %s\n",
                 difference.c_str());
    std::abort();
  }
  return 0;
}
