// How bootrom-classify writes records and counts: readable text, or JSON Lines.
//
// Text, one line a record:  [TIME ][FILE:]LINE: TYPE "SUBMATCH"... [ok|failed|ok,failed]
// Submatches are quoted; a quote, a backslash, control characters and every byte
// outside ASCII are escaped (\" \\ \r \t \xHH), so each record stays on one line.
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

namespace bootrom_classify {

enum class Format { Text, Jsonl };

// Where a record was found. `file` is empty when there is only one input, `time` when the
// line carried no time stamp.
struct Origin {
  const std::string& file;
  std::uint64_t line;
  std::string_view time = {};
};

void appendRecord(std::string& out, Format format, const Origin& origin,
                  const zib::telvik::quon::ParsedMessage& record);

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
void appendCounts(std::string& out, Format format, const std::string& title, const Counts& counts);

// The block of totals over several inputs: "=== total ===" heads it in text (a file's
// block has "==> FILE <=="), "total": true marks it in JSON.
void appendTotals(std::string& out, Format format, const Counts& counts);

// The number of lines in `text` as a person counts them: a last line without a line
// feed counts, the nothing after a final line feed does not.
std::uint64_t countLines(const std::string& text);

}  // namespace bootrom_classify
