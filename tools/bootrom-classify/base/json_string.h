// appendJsonString appends a JSON string, quotes included, byte for byte as
// nlohmann-json's dump() writes it with error_handler_t::replace (escapes, and U+FFFD
// for bytes that are not UTF-8), but for C1 controls (U+0080 to U+009F), which it
// writes as \u0080 ... \u009f so that no terminal acts on them, and without building a
// value for it: printable ASCII other
// than the quote and the backslash, which the serializer writes unchanged, goes in as it
// stands; a text of ASCII alone gets the serializer's escapes written here; anything
// else (bytes outside ASCII) goes through nlohmann-json's own serializer, one per thread.
//
// Every JSON the tool writes (records, counts, the report) writes its strings here. Why
// not nlohmann-json's public dump(): it builds a value and a string for each call, and
// JSON Lines must keep up with classification; json_string_bench puts dump() at 2.4 times
// the time of this routine on the strings of a field capture's records (1.8 on the
// differential corpus). The serializer of nlohmann::detail is the one dump() uses.
//
//   appendJsonString(out, "a\tb");   // "a\tb", the tab escaped
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

void appendJsonString(std::string& out, std::string_view text);

}  // namespace bootrom_classify
