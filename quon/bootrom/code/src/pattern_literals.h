// Fixed texts that every whole-line match of a pattern must have, so that a line
// without them can be passed over without running the regular expression at all.
//
//   leadingTexts("(?:DLM|EXT),-{3,} Download") == {"DLM,---", "EXT,---"}
//   requiredText("(?:DLM|EXT),\\[(.*) /Upload\\] (NG)!.*") == " /Upload] "
//
// The reading of the pattern is deliberately narrow (Boost's Perl syntax, default
// flags): what it is not sure of it treats as able to match anything, and where it
// meets syntax it does not know (inline flags, quoting, numeric escapes) it gives up:
// the empty texts it then returns hold for every line.
#pragma once

#include <string>
#include <vector>

namespace zib::telvik::quon {

// A line can match only if it begins with one of these texts: the pattern's leading
// literal characters, after a leading "(?:A|B)" of plain alternatives.
std::vector<std::string> leadingTexts(const std::string& pattern);

// A line can match only if it contains this text: the longest run of literal
// characters that stands outside every group and repeat.
std::string requiredText(const std::string& pattern);

}  // namespace zib::telvik::quon
