// appendJsonString appends a JSON string, quotes included, byte for byte as
// nlohmann-json's dump() writes it with error_handler_t::replace (escapes, and U+FFFD
// for bytes that are not UTF-8), but for C1 controls (U+0080 to U+009F), which it
// writes as \u0080 ... \u009f so that no terminal acts on them, and without building a
// value for it: printable ASCII other
// than the quote and the backslash, which the serializer writes unchanged, goes in as it
// stands; anything else goes through nlohmann-json's own serializer, one per thread.
//
//   appendJsonString(out, "a\tb");   // "a\tb", the tab escaped
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

void appendJsonString(std::string& out, std::string_view text);

// The C1 controls in JSON that nlohmann-json wrote into out[from...], escaped as
// appendJsonString escapes them: a terminal that shows the JSON acts on them as written,
// and \u0080 ... \u009f are as valid and as exact.
void escapeJsonC1Controls(std::string& out, std::size_t from);

}  // namespace bootrom_classify
