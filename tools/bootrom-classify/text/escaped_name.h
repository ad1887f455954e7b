// An input's name carried in well-formed UTF-8 without losing a byte, for the outputs that
// must be UTF-8 (JSON) and be read back or matched: a name copied from Windows or out of a
// zip may hold bytes that are not UTF-8 ("k\xE4fer.log"), and U+FFFD in their place would
// make "k\xE4fer.log" and "k\xF6fer.log" one name.
//
// Each byte that is not part of a well-formed UTF-8 character becomes U+FFFD followed by
// its two hexadecimal digits in capitals ("k\uFFFDE4fer.log"); a U+FFFD that the name
// itself holds is doubled. Every other character stays as it is, so a name in UTF-8
// without U+FFFD (nearly every name) is written unchanged.
//
//   const std::string carried = escapedName(name);
//   std::optional<std::string> back = unescapedName(carried);   // *back == name
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootrom_classify {

std::string escapedName(std::string_view bytes);
// The bytes of an escaped name; nothing when `text` is not one (U+FFFD followed by
// neither U+FFFD nor two capital hexadecimal digits, or bytes that are not UTF-8).
std::optional<std::string> unescapedName(std::string_view text);

}  // namespace bootrom_classify
