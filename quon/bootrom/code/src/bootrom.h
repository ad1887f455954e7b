// Bootrom classifies the lines that an engine's boot ROM writes to its console.
//
// Every line is matched as a whole against each pattern of messagePatterns, in
// ascending type order, and each match gives one record; a line that several patterns
// match gives several records, a line that none matches gives none.
//
//   std::list<ParsedMessage> records = Bootrom::parse(consoleText);
//
// With trace level 2 on, parse writes "[message=%s]" once per call, and for each
// record "[MessageType=%s]" and one "[Submatch[%d]=%s]" per capture group (domain
// "RALOS"). Exceptions of the regular-expression library (its complexity limits) pass
// to the caller. All functions are reentrant and may run on any thread at once.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>

#include "message_type.h"
#include "parsed_message.h"
#include "record_view.h"

namespace zib::telvik::quon {

class Bootrom {
 public:
  // The regular expression (Boost, Perl syntax) that recognises each type.
  static const std::map<MessageType, std::string> messagePatterns;
  // The printable name of each type, spelled as its enumerator.
  static const std::map<MessageType, std::string> messageTypeNames;
  // The name of `type` in messageTypeNames, "UNKNOWN" for a value without one.
  static const std::string& typeName(MessageType type);

  // Classifies console text whose lines are separated by line feeds.
  static std::list<ParsedMessage> parse(std::string message);

  // The same classification with the same trace records, handing each record to `sink`
  // with the 1-based number of its line as soon as it is found. `currentLine`, where
  // given, always holds the number of the line being classified, so that a caller who
  // catches an exception knows the line that raised it.
  using NumberedSink = std::function<void(std::uint64_t line, ParsedMessage&& record)>;
  static void parseNumbered(const std::string& message, const NumberedSink& sink,
                            std::uint64_t* currentLine = nullptr);

  // Classifies one line (without its line feed) and appends its records to `out`.
  // Writes the records' trace records but not the message's own; with `traced` false,
  // none at all (not even the test whether they are wanted), for callers that never
  // want them.
  static void parseLine(std::string_view line, std::list<ParsedMessage>& out, bool traced = true);

  // The same records as parseLine, handed to `onRecord` as views into the line (no trace
  // records): for callers that read each record once.
  static void viewLine(std::string_view line,
                       const std::function<void(const RecordView&)>& onRecord);

  // Calls onType with the type of each pattern that matches the line, in ascending
  // order, without building records or writing trace records: for callers that count.
  static void matchTypes(std::string_view line, const std::function<void(MessageType)>& onType);
};

}  // namespace zib::telvik::quon
