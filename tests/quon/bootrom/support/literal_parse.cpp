/*
 * Splits a message at line feeds, tries every pattern on each line and turns each match into a
 * record. The capture groups become the submatches, from which setFlags then derives success and
 * failure. Records follow the order of the lines and, within a line, that of
 * Bootrom::messagePatterns.
 */
#include "literal_parse.h"

#include <sstream>

#include <boost/regex.hpp>

#include "bootrom.h"
#include "mav_log.h"

namespace zib::telvik::quon::testing {

namespace {

constexpr const char* kFunction = "zib::telvik::quon::Bootrom::parse";

void setFlags(ParsedMessage& record) {
  if (record.submatches.size() != 2) return;
  const std::string s = record.submatches.back();
  // Failure is tested first because "NOK" contains "OK". Both flags can be set: "error 7,
  // Upgrading complete" gives failed and succeeded.
  if (s.find("NG") != std::string::npos || s.find("NOK") != std::string::npos ||
      s.find("error") != std::string::npos) {
    record.failed = true;
    record.succeeded = s.find("Upgrading complete") != std::string::npos;
  } else {
    record.failed = false;
    if (s.find("OK") != std::string::npos) {
      record.succeeded = true;
    } else {
      record.succeeded = s.find("Upgrading complete") != std::string::npos;
    }
  }
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature of Bootrom::parse, copied
std::list<ParsedMessage> literalParse(std::string message) {
  if (trace_enabled(2)) {
    mav_trc_log(__FILE__, __LINE__, kFunction, "RALOS",
                mav_trc_msg("[message=%s]", message.c_str()));
  }
  std::list<ParsedMessage> result;
  std::istringstream stream(message);
  // A final line feed yields one more, empty line: "a\n" is read as "a" and "", and an empty
  // message as one empty line.
  while (!stream.eof() && !stream.fail()) {
    std::string line;
    std::getline(stream, line);
    for (const auto& [type, text] : Bootrom::messagePatterns) {
      boost::smatch match;
      bool matched = false;
      {
        const boost::regex expression(text);
        matched = boost::regex_match(line, match, expression);
      }
      if (!matched) continue;
      ParsedMessage record(type);
      const std::string& typeName = Bootrom::typeName(type);
      if (trace_enabled(2)) {
        mav_trc_log(__FILE__, __LINE__, kFunction, "RALOS",
                    mav_trc_msg("[MessageType=%s]", typeName.c_str()));
      }
      for (std::size_t i = 1; i < match.size(); ++i) {
        const auto& group = match[static_cast<int>(i)];  // Boost numbers the groups by int
        // A group that took no part still gets an empty entry, so the count that setFlags checks
        // depends on the pattern alone.
        const std::string submatch = group.matched ? std::string(group) : std::string();
        if (trace_enabled(2)) {
          mav_trc_log(__FILE__, __LINE__, kFunction, "RALOS",
                      mav_trc_msg("[Submatch[%d]=%s]", static_cast<int>(i), submatch.c_str()));
        }
        record.submatches.push_back(submatch);
      }
      setFlags(record);
      result.push_back(record);
    }
  }
  return result;
}

}  // namespace zib::telvik::quon::testing
