// Fuzzed names through the escape that carries them in JSON: any bytes come back from
// their spelling, which is well-formed UTF-8, and any text that reads as a name is that
// name's one spelling. A finding is a difference, a crash or a sanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "escaped_name.h"
#include "utf8_text.h"

namespace {

bool wellFormed(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const bootrom_classify::Utf8Character c = bootrom_classify::utf8CharacterAt(text, at);
    if (!c.wellFormed) return false;
    at += c.length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bootrom_classify;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string spelling = escapedName(bytes);
  if (!wellFormed(spelling) || unescapedName(spelling) != bytes) std::abort();
  if (const std::optional<std::string> name = unescapedName(bytes)) {
    if (escapedName(*name) != bytes) std::abort();
  }
  return 0;
}
