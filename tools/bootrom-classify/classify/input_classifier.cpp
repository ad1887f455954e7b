#include "input_classifier.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <new>
#include <stdexcept>
#include <utility>

#include "bootrom.h"
#include "buffer_pool.h"
#include "line_matchers.h"
#include "ordered_pipeline.h"
#include "terminal_controls.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::LineMatchers;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::RecordView;

// A batch with the time prefix to remove from its lines.
struct InputClassifier::InputBatch {
  Batch batch;
  const TimePrefix* prefix = nullptr;
  // With batch.continued: the time stamp of the physical line that the first line ends.
  std::optional<TimeStamp> lineStamp;
  InputProgress read;  // counted only for the progress hook
};

// A record kept for the follower alone: its texts point into the batch.
struct InputClassifier::FoundView {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  RecordView record;
};

namespace {

std::string sizeText(std::size_t bytes) {
  for (const auto& [shift, unit] : {std::pair{30, "GiB"}, {20, "MiB"}, {10, "KiB"}}) {
    if (bytes % (std::size_t(1) << shift) == 0) {
      return std::to_string(bytes >> shift) + " " + unit;
    }
  }
  return std::to_string(bytes) + " bytes";
}

// Calls onLine(number, line, last) for each physical line of `text`, numbered from
// `first`; `last` is true for the line that ends the text.
template <typename OnLine>
void forEachPhysicalLine(std::string_view text, std::uint64_t first, OnLine&& onLine) {
  for (std::uint64_t number = first; !text.empty(); ++number) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    onLine(number, line, text.empty());
  }
}

void lineFailed(BatchResult& result, const Input& input, std::uint64_t line,
                const std::string& what, bool outOfMemory = false) {
  result.lineProblems.push_back(
      {line, input.name + ":" + std::to_string(line) + ": " + what, outOfMemory});
}

// The time stamp of the batch's last physical line, which goes on in the next batch.
std::optional<TimeStamp> stampOfLastLine(const Batch& batch, const TimePrefix* prefix,
                                         const std::optional<TimeStamp>& lineStamp) {
  const std::string& text = batch.text;
  const std::size_t feed = text.rfind('\n');
  if (feed == std::string::npos && batch.continued) return lineStamp;
  std::string_view line(text);
  line.remove_prefix(feed == std::string::npos ? 0 : feed + 1);
  TimeStamp stamp;
  try {
    if (prefix != nullptr && prefix->strip(line, stamp)) return stamp;
  } catch (const std::runtime_error&) {
    // A --prefix that Boost.Regex gives up on: the worker reports the line.
  }
  return std::nullopt;
}

std::optional<TimeStamp> copyOf(const TimeStamp* stamp) {
  return stamp ? std::optional(*stamp) : std::nullopt;
}

}  // namespace

namespace {

ToolHooks withClassifier(ToolHooks hooks) {
  if (!hooks.classify) {
    hooks.classify = [](std::string_view line, std::list<ParsedMessage>& records) {
      Bootrom::parseLine(line, records, /*traced=*/false);
    };
  }
  return hooks;
}

}  // namespace

InputClassifier::InputClassifier(const ClassifySettings& settings, const ToolHooks& hooks)
    : settings(settings),
      hooks(withClassifier(hooks)),
      countOnly(settings.count && !hooks.classify && !hooks.onRecord && !hooks.follower),
      viewsOnly(hooks.follower && !hooks.classify && !hooks.onRecord && !settings.writesRecords),
      writesViews(settings.writesRecords && !hooks.classify && !hooks.onRecord && !hooks.follower) {
}

void InputClassifier::asShown(Batch& batch) const {
  // Console lines: escape sequences and backspaces go before anything looks at the text.
  if (settings.lines == LineMode::Console) removeTerminalControlsFromLines(batch.text);
}

bool InputClassifier::inBatches(const Input& input, BatchReader& reader, bool live,
                                const Writer& write) const {
  const unsigned jobs = live ? 1u : settings.jobs;
  bool readerStarved = false;
  reader.cutAtCarriageReturns(settings.lines == LineMode::Console);
  std::optional<TimeStamp> goingOnStamp;  // of a physical line cut at a CR
  // Batches of ordinary lines are about BatchReader::kBatchBytes each, and the budget
  // leaves room for two such per slot of the pipeline; only batches that hold long lines
  // come up against it, and then they are worked on a few at a time instead of jobs + 2
  // at once.
  const InFlightBudget<InputBatch> budget{
      (std::size_t(jobs) + 2) * 2 * BatchReader::kBatchBytes,
      [](const InputBatch& work) { return work.batch.text.size(); }};
  BufferPool outputs(std::size_t(jobs) + 2);
  runInOrder<InputBatch, BatchResult>(
      jobs,
      [&](InputBatch& next) {
        try {
          if (!reader.next(next.batch)) return false;
        } catch (const std::bad_alloc&) {
          // Stop reading; what is in work still gets written.
          readerStarved = true;
          return false;
        }
        next.read = {};
        if (live && hooks.onProgress) next.read.add(next.batch.text, InputProgress::Clock::now());
        asShown(next.batch);
        next.prefix = settings.prefix;
        // A batch may be handed back for reuse: every field is set anew.
        next.lineStamp = next.batch.continued ? goingOnStamp : std::nullopt;
        if (next.batch.continues) {
          goingOnStamp = stampOfLastLine(next.batch, next.prefix, next.lineStamp);
        }
        return true;
      },
      [&](const InputBatch& batch) { return classifyBatch(input, batch, outputs.take()); },
      [&](BatchResult&& result) {
        write(result);
        outputs.give(std::move(result.output));
      },
      budget);
  return !readerStarved;
}

template <typename OnLine>
void InputClassifier::linesOf(std::string_view physicalLine, const TimePrefix* prefix,
                              const Continuation* continued, bool mayHoldCr,
                              OnLine&& onLine) const {
  if (settings.lines == LineMode::Exact) {
    exactLine(physicalLine, prefix, onLine);
  } else {
    consoleSegments(physicalLine, prefix, onLine, continued, mayHoldCr);
  }
}

// One loop over the batch's lines, each line's records gathered apart and kept only
// once the line is done, so that nothing of a line that fails is kept.
BatchResult InputClassifier::classifyBatch(  // NOLINT(readability-function-size)
    const Input& input, const InputBatch& work, std::string&& output) const {
  BatchResult result;
  result.output = std::move(output);
  if (hooks.follower) result.followed = hooks.follower->newPart();
  result.read = work.read;
  std::list<ParsedMessage> records;
  std::vector<MessageType> lineTypes;  // of the records of the line in work
  std::vector<FoundRecord> lineFound;
  std::vector<FoundView> lineViews;
  const auto addType = [&lineTypes](MessageType t) { lineTypes.push_back(t); };
  // The generated matchers: the same records as Bootrom's, without Boost.Regex's cost.
  const LineMatchers& matchers = LineMatchers::instance();
  Origin viewed{input.label, 0};
  const auto writeView = [&](const RecordView& record) {
    lineTypes.push_back(record.type);
    reserveForHugeRecord(result.output, record);
    appendRecord(result.output, settings.format, viewed, record, settings.colourRecords);
  };
  const std::string& text = work.batch.text;
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search of bytes, not a string
  const bool anyCr = std::memchr(text.data(), '\r', text.size()) != nullptr;
  const Continuation continuation{work.lineStamp ? &*work.lineStamp : nullptr};
  forEachPhysicalLine(
      text, work.batch.firstLine, [&](std::uint64_t number, std::string_view line, bool last) {
        // A line that goes on in the next batch is counted there.
        if (!(last && work.batch.continues)) ++result.counts.lines;
        const bool continuesEarlier = number == work.batch.firstLine && work.batch.continued;
        const std::size_t outputBefore = result.output.size();
        lineTypes.clear();
        lineFound.clear();
        lineViews.clear();
        try {
          linesOf(line, work.prefix, continuesEarlier ? &continuation : nullptr, anyCr,
                  [&](std::string_view piece, const TimeStamp* stamp) {
                    if (countOnly) {
                      matchers.forEachType(piece, addType);
                      return;
                    }
                    if (writesViews) {
                      viewed.line = number;
                      viewed.time = stamp ? std::string_view(stamp->text) : "";
                      matchers.forEachView(piece, writeView);
                      return;
                    }
                    if (viewsOnly) {
                      matchers.forEachView(piece, [&](const RecordView& record) {
                        lineTypes.push_back(record.type);
                        lineViews.push_back({number, copyOf(stamp), record});
                      });
                      return;
                    }
                    records.clear();
                    hooks.classify(piece, records);
                    for (ParsedMessage& record : records) {
                      lineTypes.push_back(record.type);
                      if (settings.writesRecords) {
                        reserveForHugeRecord(result.output, viewOf(record));
                        appendRecord(
                            result.output, settings.format,
                            {input.label, number, stamp ? std::string_view(stamp->text) : ""},
                            record, settings.colourRecords);
                      }
                      if (hooks.onRecord || hooks.follower) {
                        lineFound.push_back({number, copyOf(stamp), std::move(record)});
                      }
                    }
                  });
        } catch (const std::bad_alloc&) {
          result.output.resize(outputBefore);
          lineFailed(result, input, number, "out of memory", true);
          return;
        } catch (const std::runtime_error& e) {
          result.output.resize(outputBefore);
          lineFailed(result, input, number, std::string("line not classified: ") + e.what());
          return;
        }
        for (const MessageType type : lineTypes) result.counts.add(type);
        result.sightings.afterLine(line, work.prefix, !lineTypes.empty());
        for (FoundRecord& f : lineFound) keep(result, std::move(f));
        for (const FoundView& f : lineViews) {
          result.followed->add(f.line, f.time ? &*f.time : nullptr, f.record);
        }
      });
  reportOverlongLines(result, input, work.batch);
  return result;
}

// A record of a line that was classified whole, for the follower and the record hook.
void InputClassifier::keep(BatchResult& result, FoundRecord&& found) const {
  if (result.followed) {
    result.followed->add(found.line, found.time ? &*found.time : nullptr, viewOf(found.record));
  }
  if (hooks.onRecord) result.found.push_back(std::move(found));
}

// Room for the record of a huge line at once: a string that doubles as it grows would
// hold up to twice the record's text at the end.
void InputClassifier::reserveForHugeRecord(std::string& output, const RecordView& record) const {
  std::size_t text = 0;
  for (std::size_t i = 0; i < record.submatchCount; ++i) text += record.submatches[i].size();
  if (text < (1u << 20)) return;
  // At most \xHH for a byte in text, \u00HH in JSON.
  const std::size_t perByte = settings.format == RecordFormat::Text ? 4 : 6;
  output.reserve(output.size() + perByte * text + 4096);
}

// The lines the reader left out for being longer than --max-line.
void InputClassifier::reportOverlongLines(BatchResult& result, const Input& input,
                                          const Batch& batch) const {
  for (const std::uint64_t number : batch.overlongLines) {
    lineFailed(result, input, number,
               "line longer than " + sizeText(settings.maxLine) + " (--max-line), skipped");
  }
}

void InputClassifier::asOneMessage(const Input& input, BatchReader& reader,
                                   const Writer& write) const {
  std::string message;
  std::vector<std::uint64_t> physicalLineOf;  // of each classified line
  std::vector<std::optional<TimeStamp>> stamps;
  BatchResult result;
  if (hooks.follower) result.followed = hooks.follower->newPart();
  for (InputBatch next; reader.next(next.batch);) {
    asShown(next.batch);
    forEachPhysicalLine(next.batch.text, next.batch.firstLine,
                        [&](std::uint64_t number, std::string_view line, bool) {
                          ++result.counts.lines;
                          // Nothing of a line that fails is kept.
                          const std::size_t messageBefore = message.size();
                          const std::size_t piecesBefore = physicalLineOf.size();
                          try {
                            linesOf(line, settings.prefix, nullptr, true,
                                    [&](std::string_view piece, const TimeStamp* stamp) {
                                      if (!physicalLineOf.empty()) message += '\n';
                                      message.append(piece.data(), piece.size());
                                      physicalLineOf.push_back(number);
                                      stamps.push_back(copyOf(stamp));
                                    });
                          } catch (const std::runtime_error& e) {
                            message.resize(messageBefore);
                            physicalLineOf.resize(piecesBefore);
                            stamps.resize(piecesBefore);
                            lineFailed(result, input, number,
                                       std::string("line not classified: ") + e.what());
                          }
                        });
    reportOverlongLines(result, input, next.batch);
  }
  std::uint64_t current = 0;
  auto physical = [&](std::uint64_t line) {
    return line >= 1 && line <= physicalLineOf.size() ? physicalLineOf[line - 1] : line;
  };
  try {
    Bootrom::parseNumbered(
        message,
        [&](std::uint64_t line, ParsedMessage&& record) {
          const std::optional<TimeStamp>& stamp = stamps[line - 1];
          result.counts.add(record.type);
          if (settings.writesRecords) {
            appendRecord(result.output, settings.format,
                         {input.label, physical(line), stamp ? std::string_view(stamp->text) : ""},
                         record, settings.colourRecords);
          }
          keep(result, {physical(line), stamp, std::move(record)});
        },
        &current);
  } catch (const std::runtime_error& e) {
    lineFailed(result, input, physical(current), std::string("line not classified: ") + e.what());
  }
  write(result);
}

}  // namespace bootrom_classify
