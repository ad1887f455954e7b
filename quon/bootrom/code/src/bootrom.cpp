#include "bootrom.h"

#include <utility>

#include "compiled_patterns.h"
#include "mav_log.h"

namespace zib::telvik::quon {

namespace {

constexpr int kTraceLevel = 2;
constexpr const char* kFunction = "zib::telvik::quon::Bootrom::parse";
constexpr const char* kDomain = "RALOS";

bool contains(std::string_view text, const char* word) {
  return text.find(word) != std::string_view::npos;
}

RecordView makeView(MessageType type, const boost::cmatch& match) {
  RecordView view;
  view.type = type;
  // CompiledPatterns refuses a pattern with more groups than a view holds.
  view.submatchCount = match.size() - 1;
  // Group 0 is the whole match, so group i goes to slot i - 1. A group that took no part is
  // skipped but still counted, which keeps later groups in their places.
  for (std::size_t i = 1; i < match.size(); ++i) {
    const auto& group = match[static_cast<int>(i)];  // Boost numbers the groups by int
    if (group.matched) {
      view.submatches[i - 1] =
          std::string_view(group.first, static_cast<std::size_t>(group.second - group.first));
    }
  }
  // This must come last, since it reads the submatches and their count.
  setOutcome(view);
  return view;
}

// The record of a match with copies of its texts, and with `traced` its trace records.
ParsedMessage makeRecord(MessageType type, const boost::cmatch& match, bool traced = true) {
  ParsedMessage record = recordOf(makeView(type, match));
  if (!traced) return record;
  if (trace_enabled(kTraceLevel)) {
    mav_trc_log(__FILE__, __LINE__, kFunction, kDomain,
                mav_trc_msg("[MessageType=%s]", Bootrom::typeName(type).c_str()));
  }
  int group = 1;
  for (const std::string& text : record.submatches) {
    if (trace_enabled(kTraceLevel)) {
      mav_trc_log(__FILE__, __LINE__, kFunction, kDomain,
                  mav_trc_msg("[Submatch[%d]=%s]", group, text.c_str()));
    }
    ++group;
  }
  return record;
}

// Calls onLine with each line of `message` and its number. Like reading lines from a
// stream: a message that ends with a line feed has an empty last line.
template <typename OnLine>
void forEachLine(std::string_view message, OnLine&& onLine) {
  // An empty message still gives one line, number 1 and empty; "a\nb" gives "a" as 1 and "b" as 2.
  // A carriage return stays in the line.
  std::uint64_t number = 1;
  for (;;) {
    const std::size_t end = message.find('\n');
    onLine(message.substr(0, end), number++);
    // Leaving before remove_prefix matters: npos + 1 wraps to 0, so the last line would repeat
    // without end.
    if (end == std::string_view::npos) return;
    message.remove_prefix(end + 1);
  }
}

void traceMessage(const std::string& message) {
  if (trace_enabled(kTraceLevel)) {
    mav_trc_log(__FILE__, __LINE__, kFunction, kDomain,
                mav_trc_msg("[message=%s]", message.c_str()));
  }
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the published signature takes a copy
std::list<ParsedMessage> Bootrom::parse(std::string message) {
  traceMessage(message);
  std::list<ParsedMessage> result;
  // The lines are views into the parameter, which lives until the return; the records hold copies
  // and so outlast it.
  forEachLine(message,
              [&result](std::string_view line, std::uint64_t) { parseLine(line, result); });
  return result;
}

void Bootrom::parseNumbered(const std::string& message, const NumberedSink& sink,
                            std::uint64_t* currentLine) {
  traceMessage(message);
  forEachLine(message, [&](std::string_view line, std::uint64_t number) {
    // Set before matching, so that an exception from the matcher or the sink leaves the number of
    // the line at fault.
    if (currentLine) *currentLine = number;
    CompiledPatterns::instance().forEachMatch(line,
                                              [&](MessageType type, const boost::cmatch& match) {
                                                sink(number, makeRecord(type, match));
                                              });
  });
}

void Bootrom::parseLine(std::string_view line, std::list<ParsedMessage>& out, bool traced) {
  CompiledPatterns::instance().forEachMatch(
      line, [&out, traced](MessageType type, const boost::cmatch& match) {
        out.push_back(makeRecord(type, match, traced));
      });
}

void Bootrom::viewLine(std::string_view line,
                       const std::function<void(const RecordView&)>& onRecord) {
  CompiledPatterns::instance().forEachMatch(
      line, [&onRecord](MessageType type, const boost::cmatch& match) {
        onRecord(makeView(type, match));
      });
}

// The outcome that a second submatch reports: failure words first, then success.
void setOutcome(RecordView& record) {
  // The outcome is read only when the pattern has exactly two groups; otherwise this function
  // leaves both flags as they were.
  if (record.submatchCount != 2) return;
  const std::string_view second = record.submatch(1);
  const bool upgraded = contains(second, "Upgrading complete");
  // Failure is tested first because "NOK" also contains "OK": "NOK" gives failed without
  // succeeded. The search is case-sensitive and finds the words anywhere in the text.
  record.failed = contains(second, "NG") || contains(second, "NOK") || contains(second, "error");
  // After a failure word only "Upgrading complete" still counts as success, so "Upgrading
  // complete, 1 error" sets both flags.
  record.succeeded = record.failed ? upgraded : (contains(second, "OK") || upgraded);
}

// The result points into the strings of `record`, which must outlive it unchanged. Texts beyond
// kMaxSubmatches are dropped, and the outcome flags are copied, not worked out again.
RecordView viewOf(const ParsedMessage& record) {
  RecordView view;
  view.type = record.type;
  view.succeeded = record.succeeded;
  view.failed = record.failed;
  for (const std::string& text : record.submatches) {
    if (view.submatchCount == RecordView::kMaxSubmatches) break;
    view.submatches[view.submatchCount++] = text;
  }
  return view;
}

ParsedMessage recordOf(const RecordView& view) {
  ParsedMessage record(view.type);
  for (std::size_t i = 0; i < view.submatchCount; ++i) {
    record.submatches.emplace_back(view.submatches[i]);
  }
  record.succeeded = view.succeeded;
  record.failed = view.failed;
  return record;
}

void Bootrom::matchTypes(std::string_view line, const std::function<void(MessageType)>& onType) {
  CompiledPatterns::instance().forEachMatch(
      line, [&onType](MessageType type, const boost::cmatch&) { onType(type); });
}

}  // namespace zib::telvik::quon
