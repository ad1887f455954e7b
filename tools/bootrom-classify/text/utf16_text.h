// UTF-8 and UTF-16 text, each made from the other: for names that a system keeps in
// UTF-16 (Windows) while the tool keeps every name in UTF-8.
//
//   std::optional<std::u16string> wide = utf16FromUtf8(name);   // nothing: not UTF-8
//   std::string name = utf8FromUtf16(wide);                       // lone surrogates: U+FFFD
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootrom_classify {

// UTF-16 of UTF-8 text; nothing when `utf8` is not well-formed UTF-8 (a name with such
// bytes is refused, not guessed at: a guess could open another file).
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD, as Windows converts it.
std::string utf8FromUtf16(std::u16string_view utf16);

}  // namespace bootrom_classify
