// appendJsonString appends a JSON string, quotes included, byte for byte as
// nlohmann-json's dump() writes it with error_handler_t::replace (escapes, and U+FFFD
// for bytes that are not UTF-8), without building a value for it: printable ASCII other
// than the quote and the backslash, which the serializer writes unchanged, goes in as it
// stands; anything else goes through nlohmann-json's own serializer, one per thread.
//
//   appendJsonString(out, "a\tb");   // "a\tb", the tab escaped
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

void appendJsonString(std::string& out, std::string_view text);

}  // namespace bootrom_classify
