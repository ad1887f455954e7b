// The ANSI colours (SGR sequences) that the tool paints with on a terminal: the one list,
// so that a record's outcome, the report's table and the live view use the same colour
// for the same meaning.
//
//   out += kColourOk; out += "ok"; out += kColourReset;
#pragma once

namespace bootrom_classify {

inline constexpr const char* kColourReset = "\x1b[0m";
inline constexpr const char* kColourBold = "\x1b[1m";

// What went right, what went wrong, and what is neither (unknown, a warning).
inline constexpr const char* kColourOk = "\x1b[32m";
inline constexpr const char* kColourFailed = "\x1b[31m";
inline constexpr const char* kColourWarning = "\x1b[33m";

// A verdict, in bold: succeeded, failed, incomplete, in progress.
inline constexpr const char* kColourSucceeded = "\x1b[1;32m";
inline constexpr const char* kColourVerdictFailed = "\x1b[1;31m";
inline constexpr const char* kColourIncomplete = "\x1b[1;33m";
inline constexpr const char* kColourInProgress = "\x1b[1;36m";

}  // namespace bootrom_classify
