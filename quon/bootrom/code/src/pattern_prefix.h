// leadingTexts tells which fixed texts a whole-line match of a pattern must begin with,
// so that a line can be passed over without running the regular expression at all.
//
//   leadingTexts("(?:DLM|EXT),-{3,} Download") == {"DLM,---", "EXT,---"}
//
// A line can match only if it begins with one of the returned texts. The reading of
// the pattern is deliberately narrow (Boost's Perl syntax, default flags): it stops at
// the first element that is not a plain or escaped literal, and where it cannot be sure
// it returns the one empty text, which every line begins with.
#pragma once

#include <string>
#include <vector>

namespace zib::telvik::quon {

std::vector<std::string> leadingTexts(const std::string& pattern);

}  // namespace zib::telvik::quon
