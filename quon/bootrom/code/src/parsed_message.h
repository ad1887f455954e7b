// One classified console line: the type of a pattern that matched the whole line, the
// texts of that pattern's capture groups (group 1 first; a group that took no part in
// the match gives an empty text), and the outcome that the second group reports.
//
//   for (const ParsedMessage& m : Bootrom::parse(console)) {
//     if (m.type == MessageType_UploadingFileFailed) ...
//   }
#pragma once

#include <list>
#include <string>

#include "message_type.h"

namespace zib::telvik::quon {

struct ParsedMessage {
  explicit ParsedMessage(MessageType type) : type(type) {}

  std::list<std::string> submatches;
  MessageType type;
  bool succeeded = false;
  bool failed = false;
};

inline bool operator==(const ParsedMessage& a, const ParsedMessage& b) {
  return a.type == b.type && a.succeeded == b.succeeded && a.failed == b.failed &&
         a.submatches == b.submatches;
}

inline bool operator!=(const ParsedMessage& a, const ParsedMessage& b) { return !(a == b); }

}  // namespace zib::telvik::quon
