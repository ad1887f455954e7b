// Classifying one input, in each of the tool's modes: in batches over threads, the
// results handed on in input order (records, --count), or with --trace the whole input
// as one message. What a batch gave (its output, counts, problems, records for the hooks)
// comes back as a BatchResult to the caller's writer, on the calling thread.
//
//   InputClassifier classifier(settings, hooks);
//   classifier.inBatches(input, reader, live, [&](BatchResult& result) { write(result); });
//
// Nothing here writes to a stream: the caller writes the output and the problems.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_reader.h"
#include "console_lines.h"
#include "input_opening.h"
#include "input_progress.h"
#include "parsed_message.h"
#include "prefix_hint.h"
#include "record_output.h"
#include "time_prefix.h"
#include "time_stamp.h"
#include "tool_hooks.h"

namespace bootrom_classify {

// What the classifier needs to know of the run.
struct ClassifySettings {
  LineMode lines;
  RecordFormat format;
  const TimePrefix* prefix;  // null: no time prefix
  std::size_t maxLine;       // for the message of a line left out
  unsigned jobs;             // for a file; 1 for a live input
  bool count;                // --count: only the numbers of records are written
  bool writesRecords;        // the records are written (not with --count or --report)
  bool colourRecords;
};

// A record kept for the record hook.
struct FoundRecord {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  zib::telvik::quon::ParsedMessage record;
};

// What classifying one batch gave, ready to be written in input order.
struct BatchResult {
  std::string output;
  struct LineProblem {
    std::uint64_t line;
    std::string message;  // "NAME:LINE: what"
    bool outOfMemory;
  };
  std::vector<LineProblem> lineProblems;
  Counts counts;
  std::vector<FoundRecord> found;                  // only for the record hook
  std::unique_ptr<RecordFollower::Part> followed;  // only for a follower
  InputProgress read;                              // only for the progress hook
  PrefixSightings sightings;
};

class InputClassifier {
 public:
  using Writer = std::function<void(BatchResult&)>;

  // Without `hooks.classify` a line is classified by Bootrom::parseLine (or, where only
  // the types or views of its records are needed, by the generated LineMatchers, which
  // give just those).
  InputClassifier(const ClassifySettings& settings, const ToolHooks& hooks);

  // Batch by batch; a live input line by line on this thread, so that no record waits for
  // others. False when memory ran out while reading: what was read before is written.
  bool inBatches(const Input& input, BatchReader& reader, bool live, const Writer& write) const;
  // --trace: the whole input as one message, its lines as the line mode makes them.
  void asOneMessage(const Input& input, BatchReader& reader, const Writer& write) const;

 private:
  struct InputBatch;
  struct FoundView;

  // The records are appended to `output` (empty, perhaps with room kept from a batch before).
  BatchResult classifyBatch(const Input& input, const InputBatch& work, std::string&& output) const;
  template <typename OnLine>
  void linesOf(std::string_view physicalLine, const TimePrefix* prefix,
               const Continuation* continued, bool mayHoldCr, OnLine&& onLine) const;
  void keep(BatchResult& result, FoundRecord&& found) const;
  void reserveForHugeRecord(std::string& output, const zib::telvik::quon::RecordView& record) const;
  void reportOverlongLines(BatchResult& result, const Input& input, const Batch& batch) const;
  void asShown(Batch& batch) const;

  const ClassifySettings settings;
  const ToolHooks hooks;   // with `classify` set
  const bool countOnly;    // counting needs no records: the types of the matches are enough
  const bool viewsOnly;    // a follower alone reads each record once: views of the line do
  const bool writesViews;  // records only written: written from views of the line, no copies
};

}  // namespace bootrom_classify
