// How bootrom-classify writes records and counts: readable text, or JSON Lines.
//
// Text, one line a record:  [FILE:]LINE: [TIME ]TYPE "SUBMATCH"... [ok|failed|ok,failed]
// (FILE:LINE: first, as grep writes it, so that editors and terminals can jump there).
// Submatches are quoted; a quote, a backslash, control characters and every byte
// outside ASCII are escaped (\" \\ \r \t \xHH), so each record stays on one line; the
// file and the time are shown as shownText shows them.
// In colour (for a terminal) the type is bold, ok green and failed red.
//
// JSON, one object a record:
//   {"file":..., "line":N, "time":..., "type":"MessageType_...", "submatches":[...],
//    "succeeded":B, "failed":B}
// ("file" only with more than one input, "time" only when the line carried a time stamp). Valid
// UTF-8 passes unchanged; every byte that is not part of a valid UTF-8 sequence is written as
// U+FFFD, the replacement character; control characters as JSON escapes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "parsed_message.h"
#include "record_view.h"

namespace bootrom_classify {

enum class RecordFormat { Text, Jsonl };

// Where a record was found. `file` is empty when there is only one input, `time` when the
// line carried no time stamp.
struct Origin {
  const std::string& file;
  std::uint64_t line;
  std::string_view time = {};
};

// `colour`: ANSI colours in text (JSON never has them). A record and its view are
// written alike.
void appendRecord(std::string& out, RecordFormat format, const Origin& origin,
                  const zib::telvik::quon::ParsedMessage& record, bool colour = false);
void appendRecord(std::string& out, RecordFormat format, const Origin& origin,
                  const zib::telvik::quon::RecordView& record, bool colour = false);

// Appends `text` as the quoted submatches of text records write it, without the quotes:
// `quote` and the backslash after a backslash, CR and tab as \r and \t, every other
// control byte and every byte outside ASCII as \xHH. For text from the input in messages.
void appendEscaped(std::string& out, std::string_view text, char quote);

// What one input gave: records of each type, records in all, lines read.
struct Counts {
  std::array<std::uint64_t, 16> byType{};  // indexed by MessageType
  std::uint64_t records = 0;
  std::uint64_t lines = 0;

  void add(zib::telvik::quon::MessageType type);
  Counts& operator+=(const Counts& other);
};

// One block of counts; `title`, when given, heads it ("==> title <==" in text, "file" in
// JSON).
void appendCounts(std::string& out, RecordFormat format, const std::string& title,
                  const Counts& counts);

// The block of totals over several inputs: "=== total ===" heads it in text (a file's
// block has "==> FILE <=="), "total": true marks it in JSON.
void appendTotals(std::string& out, RecordFormat format, const Counts& counts);

}  // namespace bootrom_classify
