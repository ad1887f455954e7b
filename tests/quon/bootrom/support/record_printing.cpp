/*
 * Renders classifier records and logging calls as text and reports where two runs first part.
 * PrintTo writes a record and passes its submatches through quoted; describeCalls flattens each
 * call to a string, so that calls can be compared as plain text. The comparison of whole runs
 * builds on the one for record lists.
 */
#include "record_printing.h"

#include <algorithm>
#include <sstream>

#include "bootrom.h"
#include "recorded_parse.h"

namespace zib::telvik::quon {

namespace {

// Long texts are cut to their beginning and their length, to keep failures readable.
std::string quoted(const std::string& text) {
  constexpr std::size_t kShown = 120;
  std::ostringstream s;
  s << '"';
  for (const char c : text.substr(0, kShown)) {
    // Unsigned, since a plain char may be negative: byte 0xe9 must index the digits as 14 and 9 to
    // give \xe9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s << '\\' << c;
    } else if (u < 0x20 || u >= 0x7f) {
      static const char digits[] = "0123456789abcdef";
      s << "\\x" << digits[u >> 4] << digits[u & 15];
    } else {
      s << c;
    }
  }
  s << '"';
  // The cut counts raw bytes, before escaping: a text of 130 bytes shows its first 120, then
  // "...(130 bytes)".
  if (text.size() > kShown) s << "...(" << text.size() << " bytes)";
  return s.str();
}

}  // namespace

void PrintTo(const ParsedMessage& record, std::ostream* out) {
  const auto name = Bootrom::messageTypeNames.find(record.type);
  *out << "{" << (name == Bootrom::messageTypeNames.end() ? "?" : name->second) << " [";
  const char* separator = "";
  for (const std::string& s : record.submatches) {
    *out << separator << quoted(s);
    separator = ", ";
  }
  *out << "]" << (record.succeeded ? " succeeded" : "") << (record.failed ? " failed" : "") << "}";
}

namespace testing {

std::string firstDifference(const std::list<ParsedMessage>& actual,
                            const std::list<ParsedMessage>& expected) {
  auto a = actual.begin();
  auto e = expected.begin();
  for (std::size_t i = 0;; ++i, ++a, ++e) {
    if (a == actual.end() && e == expected.end()) return "";
    std::ostringstream s;
    s << "record " << i << ": ";
    // The end checks come first so that no end iterator is dereferenced; the list that ran out is
    // shown as "none".
    if (a == actual.end() || e == expected.end() || *a != *e) {
      if (a == actual.end())
        s << "none";
      else
        PrintTo(*a, &s);
      s << " where expected ";
      if (e == expected.end())
        s << "none";
      else
        PrintTo(*e, &s);
      return s.str();
    }
  }
}

std::vector<std::string> describeCalls(const std::vector<mav::Call>& calls) {
  std::vector<std::string> lines;
  for (const mav::Call& c : calls) {
    std::ostringstream s;
    // Quoting the format and text turns a line feed into \x0a, which keeps each call on one line.
    s << mav::functionName(c.function) << " level=" << c.level << " result=" << c.result
      << " severity=" << c.severity << " code=" << c.code << " format=" << quoted(c.format)
      << " text=" << quoted(c.text) << " function=" << c.functionName << " domain=" << c.domain;
    lines.push_back(s.str());
  }
  return lines;
}

std::string firstDifference(const RecordedParse& actual, const RecordedParse& expected) {
  // Exceptions are compared first: recordParse leaves the records empty when the parser throws, so
  // a missing record would otherwise hide the cause.
  if (actual.exception != expected.exception) {
    return "exception \"" + actual.exception + "\" where expected \"" + expected.exception + "\"";
  }
  if (std::string records = firstDifference(actual.records, expected.records); !records.empty()) {
    return records;
  }
  // Runs to the longer list, so a surplus call is a difference too: with two actual and three
  // expected calls, call 2 reads "none" on the actual side.
  for (std::size_t i = 0; i < std::max(actual.calls.size(), expected.calls.size()); ++i) {
    const std::string a = i < actual.calls.size() ? actual.calls[i] : "none";
    const std::string e = i < expected.calls.size() ? expected.calls[i] : "none";
    if (a != e) return "call " + std::to_string(i) + ": " + a + " where expected " + e;
  }
  return "";
}

}  // namespace testing
}  // namespace zib::telvik::quon
