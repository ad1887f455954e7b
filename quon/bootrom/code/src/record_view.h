// RecordView is a classified line's record without copies of its texts, for callers that
// read each record once and keep what they need: like ParsedMessage, but its submatches
// point into the line that was classified and live as long as that line.
//
//   Bootrom::viewLine(line, [](const RecordView& record) {
//     if (record.type == MessageType_FileProgress) use(record.submatch(0));
//   });
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "message_type.h"
#include "parsed_message.h"

namespace zib::telvik::quon {

struct RecordView {
  // No pattern has more capture groups (the patterns are checked when compiled).
  static constexpr std::size_t kMaxSubmatches = 4;

  MessageType type = MessageType_Other;
  std::array<std::string_view, kMaxSubmatches> submatches{};
  std::size_t submatchCount = 0;
  bool succeeded = false;
  bool failed = false;

  // The text of group i + 1; empty for a group the pattern lacks.
  std::string_view submatch(std::size_t i) const {
    return i < submatchCount ? submatches[i] : std::string_view();
  }
};

// The view of a record whose texts are its own (they must outlive the view), and a record
// with copies of a view's texts.
RecordView viewOf(const ParsedMessage& record);
ParsedMessage recordOf(const RecordView& view);

// Sets a record's outcome from its second submatch, where it has exactly two: failure
// words first, then success.
void setOutcome(RecordView& record);

}  // namespace zib::telvik::quon
