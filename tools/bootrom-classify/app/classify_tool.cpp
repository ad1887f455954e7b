#include "classify_tool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch_reader.h"
#include "bootrom.h"
#include "console_lines.h"
#include "descriptor_output.h"
#include "descriptor_source.h"
#include "follow_source.h"
#include "gzip_source.h"
#include "mav_control.h"
#include "options.h"
#include "ordered_pipeline.h"
#include "prefix_hint.h"
#include "record_output.h"
#include "report_exit.h"
#include "report_file_check.h"
#include "report_run.h"
#include "serial_source.h"
#include "shown_text.h"
#include "stdout_terminal.h"
#include "terminal_controls.h"
#include "text_encoding_source.h"
#include "time_prefix.h"

#if defined(_WIN32)
#include <io.h>
#define KELS_FILENO _fileno
#else
#include <unistd.h>
#define KELS_FILENO fileno
#endif

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::RecordView;

namespace {

const std::string kStandardInputName = "(standard input)";

// One input: where it comes from, its name in messages, and the label its records carry
// (empty with a single input).
struct Input {
  enum class Kind { File, StandardInput, Followed, Serial } kind;
  std::string path;
  std::string name;
  std::string label;
};

// A batch with the time prefix to remove from its lines.
struct InputBatch {
  Batch batch;
  const TimePrefix* prefix = nullptr;
  // With batch.continued: the time stamp of the physical line that the first line ends.
  std::optional<TimeStamp> lineStamp;
  InputProgress read;  // counted only for the progress hook
};

// A record kept for the record hook.
struct FoundRecord {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  ParsedMessage record;
};

// A record kept for the follower alone: its texts point into the batch.
struct FoundView {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  RecordView record;
};

// What classifying one batch gave, ready to be written in input order.
struct BatchResult {
  std::string output;
  std::string errors;
  struct LineProblem {
    std::uint64_t line;
    std::string message;
    bool outOfMemory;
  };
  std::vector<LineProblem> lineProblems;
  Counts counts;
  bool trouble = false;
  std::vector<FoundRecord> found;                  // only for the record hook
  std::unique_ptr<RecordFollower::Part> followed;  // only for a follower
  InputProgress read;                              // only for the progress hook
  PrefixSightings sightings;
};

// The first failed write: the run stops.
struct WriteFailed {};

std::string sizeText(std::size_t bytes) {
  for (const auto& [shift, unit] : {std::pair{30, "GiB"}, {20, "MiB"}, {10, "KiB"}}) {
    if (bytes % (std::size_t(1) << shift) == 0) {
      return std::to_string(bytes >> shift) + " " + unit;
    }
  }
  return std::to_string(bytes) + " bytes";
}

class Tool {
 public:
  Tool(const Options& options, std::FILE* standardInput, std::ostream& out, std::ostream& err,
       const ToolHooks& hooks)
      : options(options),
        standardInput(standardInput),
        out(out),
        err(err),
        hooks(hooks),
        // With --report the records only feed the report.
        writesRecords(!options.count && options.report == ReportForm::None),
        // Counting needs no records: the types of the matches are enough.
        countOnly(options.count && !hooks.classify && !hooks.onRecord && !hooks.follower),
        // A follower alone reads each record once: views of the line will do.
        viewsOnly(hooks.follower && !hooks.classify && !hooks.onRecord && !writesRecords),
        colourRecords(colourWanted(options.colour, showsOnTerminal(out))) {
    if (!this->hooks.classify) {
      this->hooks.classify = [](std::string_view line, std::list<ParsedMessage>& records) {
        Bootrom::parseLine(line, records, /*traced=*/false);
      };
    }
  }

  int run() {
    if (options.trace) mav::setTraceLevels({2});
    const std::vector<Input> inputs = listInputs();
    const bool labelled = inputs.size() > 1;
    Counts all;
    try {
      for (Input input : inputs) {
        if (!labelled) input.label.clear();
        Counts counts;
        if (!classifyInput(input, counts)) continue;
        if (options.count) {
          std::string block;
          appendCounts(block, options.format, input.label, counts);
          put(block, false);
        }
        all += counts;
      }
      if (options.count && labelled) {
        std::string block;
        appendTotals(block, options.format, all);
        put(block, false);
      }
      out.flush();
      if (!out) throw WriteFailed();
    } catch (const WriteFailed&) {
      err << "bootrom-classify: write error: " << writeErrorText(out) << "\n";
      return 2;
    }
    return trouble ? 2 : found ? 0 : 1;
  }

 private:
  std::vector<Input> listInputs() {
    std::vector<Input> inputs;
    auto add = [&](Input::Kind kind, const std::string& path) {
      const std::string name = kind == Input::Kind::StandardInput ? kStandardInputName : path;
      inputs.push_back({kind, path, name, name});
    };
    if (!options.serial.empty()) add(Input::Kind::Serial, options.serial);
    for (const std::string& name : options.inputs) {
      add(name == "-"      ? Input::Kind::StandardInput
          : options.follow ? Input::Kind::Followed
                           : Input::Kind::File,
          name);
    }
    for (const std::string& folder : options.recursive) {
      std::vector<std::string> files;
      collectFiles(folder, files);
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) add(Input::Kind::File, file);
    }
    return inputs;
  }

  // Every regular file below `folder`. A folder that cannot be read is named, and the
  // rest of the tree is still listed; links to folders are not followed.
  void collectFiles(const std::string& folder, std::vector<std::string>& files) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
      std::error_code unknown;
      if (it->is_directory(unknown) && !it->is_symlink(unknown)) {
        collectFiles(it->path().string(), files);
      } else if (it->is_regular_file(unknown)) {
        files.push_back(it->path().string());
      }
    }
    if (error) problem({}, "cannot read the folder '" + folder + "': " + error.message());
  }

  std::unique_ptr<ByteSource> open(const Input& input) {
    switch (input.kind) {
      case Input::Kind::StandardInput:
        return decoded(input, withDecompression(std::make_unique<DescriptorSource>(
                                  KELS_FILENO(standardInput), false)));
      case Input::Kind::File:
        return decoded(input, withDecompression(openDescriptorFile(input.path)));
      case Input::Kind::Followed:
        if (startsCompressed(input.path)) {
          note(quoted(input) + " is compressed; read whole, not followed");
          return decoded(input, withDecompression(openDescriptorFile(input.path)));
        }
        return decoded(input,
                       openFollowed(input.path, [this](const std::string& text) { note(text); }));
      case Input::Kind::Serial:
        return decoded(input, openSerialPort(input.path, options.baud));
    }
    return nullptr;
  }

  // Console lines: the text of the input, UTF-16 and byte-order marks recognised.
  std::unique_ptr<ByteSource> decoded(const Input& input, std::unique_ptr<ByteSource> source) {
    if (options.lines == LineMode::Exact) return source;
    return withTextDecoding(
        std::move(source),
        [this, &input, name = quoted(input)](std::uint64_t position, const std::string& reason) {
          problem(input.name, name + ": broken text at byte " + std::to_string(position) + ": " +
                                  reason + "; written as U+FFFD");
        });
  }

  // Console lines: escape sequences and backspaces go before anything looks at the text.
  void asShown(Batch& batch) const {
    if (options.lines == LineMode::Console) removeTerminalControlsFromLines(batch.text);
  }

  // False when the input could not be opened.
  bool classifyInput(const Input& input, Counts& counts) {
    std::unique_ptr<ByteSource> source;
    try {
      source = open(input);
    } catch (const OpenError& e) {
      problem(input.name, e.what());
      return false;
    } catch (const ReadError& e) {  // at the first bytes, which tell whether it is gzip
      problem(input.name, "cannot read " + quoted(input) + ": " + e.what());
      return false;
    }
    const bool live = source->live();
    sightings = PrefixSightings();
    if (hooks.onInput) hooks.onInput(InputInfo{input.name, live});
    BatchReader reader(*source, BatchReader::kBatchBytes, options.maxLine);
    try {
      if (options.trace) {
        classifyAsOneMessage(input, reader, counts);
      } else {
        classifyInBatches(input, reader, live, counts);
      }
    } catch (const std::bad_alloc&) {
      problem(input.name, input.name + ": out of memory; what was classified before is written", 0,
              true);
      return true;
    }
    if (reader.failed()) {
      problem(input.name, "cannot read " + quoted(input) + ": " + reader.error());
    }
    if (counts.records == 0) hintAtPrefix(input);
    return true;
  }

  // Not trouble: the run goes on as it would without the hint.
  void hintAtPrefix(const Input& input) {
    if (const std::optional<std::string> hint = prefixHint(input.name, sightings)) note(*hint);
  }

  static std::string quoted(const Input& input) {
    return input.kind == Input::Kind::StandardInput ? input.name : "'" + input.name + "'";
  }

  // A note on standard error that is no trouble.
  void note(const std::string& text) {
    out.flush();
    err << "bootrom-classify: " << shownText(text) << "\n";
  }

  // Trouble of the input named `input` ("" for the run's own).
  void problem(const std::string& input, const std::string& what, std::uint64_t line = 0,
               bool outOfMemory = false) {
    out.flush();
    err << "bootrom-classify: " << shownText(what) << "\n";
    trouble = true;
    if (hooks.onProblem) hooks.onProblem(ProblemInfo{input, line, what, outOfMemory});
  }

  void classifyInBatches(const Input& input, BatchReader& reader, bool live, Counts& counts) {
    // A live input is classified line by line on this thread: no record waits for others.
    const unsigned jobs = live                ? 1u
                          : options.jobs != 0 ? options.jobs
                                              : std::max(1u, std::thread::hardware_concurrency());
    const TimePrefix* timePrefix = options.prefix.prefix();
    bool readerStarved = false;
    reader.cutAtCarriageReturns(options.lines == LineMode::Console);
    std::optional<TimeStamp> goingOnStamp;  // of a physical line cut at a CR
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
          next.prefix = timePrefix;
          // A batch may be handed back for reuse: every field is set anew.
          next.lineStamp = next.batch.continued ? goingOnStamp : std::nullopt;
          if (next.batch.continues) goingOnStamp = stampOfLastLine(next);
          return true;
        },
        [&](const InputBatch& batch) { return classifyBatch(input, batch); },
        [&](BatchResult&& result) { write(input, result, live, counts); }, inFlightBudget(jobs));
    if (readerStarved) {
      problem(input.name,
              input.name + ": out of memory while reading; the rest of it is not classified", 0,
              true);
    }
  }

  // Batches of ordinary lines are about BatchReader::kBatchBytes each, and the budget
  // leaves room for two such per slot of the pipeline; only batches that hold long lines
  // come up against it, and then they are worked on a few at a time instead of jobs + 2
  // at once.
  static InFlightBudget<InputBatch> inFlightBudget(unsigned jobs) {
    return {(std::size_t(jobs) + 2) * 2 * BatchReader::kBatchBytes,
            [](const InputBatch& work) { return work.batch.text.size(); }};
  }

  // Calls onLine(piece, stamp) for each line to classify in one physical line.
  template <typename OnLine>
  void linesOf(std::string_view physicalLine, const TimePrefix* prefix,
               const Continuation* continued, bool mayHoldCr, OnLine&& onLine) const {
    if (options.lines == LineMode::Exact) {
      exactLine(physicalLine, prefix, onLine);
    } else {
      consoleSegments(physicalLine, prefix, onLine, continued, mayHoldCr);
    }
  }

  // The time stamp of the batch's last physical line, which goes on in the next batch.
  static std::optional<TimeStamp> stampOfLastLine(const InputBatch& work) {
    const std::string& text = work.batch.text;
    const std::size_t feed = text.rfind('\n');
    if (feed == std::string::npos && work.batch.continued) return work.lineStamp;
    std::string_view line(text);
    line.remove_prefix(feed == std::string::npos ? 0 : feed + 1);
    TimeStamp stamp;
    try {
      if (work.prefix != nullptr && work.prefix->strip(line, stamp)) return stamp;
    } catch (const std::runtime_error&) {
      // A --prefix that Boost.Regex gives up on: the worker reports the line.
    }
    return std::nullopt;
  }

  BatchResult classifyBatch(const Input& input, const InputBatch& work) const {
    BatchResult result;
    if (hooks.follower) result.followed = hooks.follower->newPart();
    result.read = work.read;
    std::string_view text = work.batch.text;
    std::list<ParsedMessage> records;
    std::vector<MessageType> lineTypes;  // of the records of the line in work
    std::vector<FoundRecord> lineFound;
    std::vector<FoundView> lineViews;
    const std::function<void(MessageType)> addType = [&lineTypes](MessageType t) {
      lineTypes.push_back(t);
    };
    const bool anyCr = std::memchr(text.data(), '\r', text.size()) != nullptr;
    for (std::uint64_t number = work.batch.firstLine; !text.empty(); ++number) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      // A line that goes on in the next batch is counted there.
      if (!(text.empty() && work.batch.continues)) ++result.counts.lines;
      const bool continuesEarlier = number == work.batch.firstLine && work.batch.continued;
      const Continuation continuation{work.lineStamp ? &*work.lineStamp : nullptr};
      // Nothing of a line that fails is kept: its output is taken back, its counts and
      // records go in only once it is done.
      const std::size_t outputBefore = result.output.size();
      lineTypes.clear();
      lineFound.clear();
      lineViews.clear();
      try {
        linesOf(
            line, work.prefix, continuesEarlier ? &continuation : nullptr, anyCr,
            [&](std::string_view piece, const TimeStamp* stamp) {
              if (countOnly) {
                Bootrom::matchTypes(piece, addType);
                return;
              }
              if (viewsOnly) {
                Bootrom::viewLine(piece, [&](const RecordView& record) {
                  lineTypes.push_back(record.type);
                  lineViews.push_back(
                      {number, stamp ? std::optional(*stamp) : std::nullopt, record});
                });
                return;
              }
              records.clear();
              hooks.classify(piece, records);
              for (ParsedMessage& record : records) {
                lineTypes.push_back(record.type);
                if (writesRecords) {
                  reserveForHugeRecord(result.output, record);
                  appendRecord(result.output, options.format,
                               {input.label, number, stamp ? std::string_view(stamp->text) : ""},
                               record, colourRecords);
                }
                if (hooks.onRecord || hooks.follower) {
                  lineFound.push_back(
                      {number, stamp ? std::optional(*stamp) : std::nullopt, std::move(record)});
                }
              }
            });
      } catch (const std::bad_alloc&) {
        result.output.resize(outputBefore);
        lineFailed(result, input, number, "out of memory", true);
        continue;
      } catch (const std::runtime_error& e) {
        result.output.resize(outputBefore);
        lineFailed(result, input, number, std::string("line not classified: ") + e.what());
        continue;
      }
      for (const MessageType type : lineTypes) result.counts.add(type);
      result.sightings.afterLine(line, work.prefix, !lineTypes.empty());
      for (FoundRecord& f : lineFound) keep(result, std::move(f));
      for (const FoundView& f : lineViews) {
        result.followed->add(f.line, f.time ? &*f.time : nullptr, f.record);
      }
    }
    reportOverlongLines(result, input, work.batch);
    return result;
  }

  // A record of a line that was classified whole, for the follower and the record hook.
  void keep(BatchResult& result, FoundRecord&& found) const {
    if (result.followed) {
      result.followed->add(found.line, found.time ? &*found.time : nullptr, viewOf(found.record));
    }
    if (hooks.onRecord) result.found.push_back(std::move(found));
  }

  // Room for the record of a huge line at once: a string that doubles as it grows would
  // hold up to twice the record's text at the end.
  void reserveForHugeRecord(std::string& output, const ParsedMessage& record) const {
    std::size_t text = 0;
    for (const std::string& s : record.submatches) text += s.size();
    if (text < (1u << 20)) return;
    // At most \xHH for a byte in text, \u00HH in JSON.
    const std::size_t perByte = options.format == Format::Text ? 4 : 6;
    output.reserve(output.size() + perByte * text + 4096);
  }

  // The lines the reader left out for being longer than --max-line.
  void reportOverlongLines(BatchResult& result, const Input& input, const Batch& batch) const {
    for (const std::uint64_t number : batch.overlongLines) {
      lineFailed(result, input, number,
                 "line longer than " + sizeText(options.maxLine) + " (--max-line), skipped");
    }
  }

  static void lineFailed(BatchResult& result, const Input& input, std::uint64_t line,
                         const std::string& what, bool outOfMemory = false) {
    std::string message = input.name + ":" + std::to_string(line) + ": " + what;
    result.errors += "bootrom-classify: " + shownText(message) + "\n";
    result.lineProblems.push_back({line, std::move(message), outOfMemory});
    result.trouble = true;
  }

  // --trace: the whole input as one message, its lines as the line mode makes them.
  void classifyAsOneMessage(const Input& input, BatchReader& reader, Counts& counts) {
    const TimePrefix* timePrefix = options.prefix.prefix();
    std::string message;
    std::vector<std::uint64_t> physicalLineOf;  // of each classified line
    std::vector<std::optional<TimeStamp>> stamps;
    BatchResult result;
    if (hooks.follower) result.followed = hooks.follower->newPart();
    for (InputBatch next; reader.next(next.batch);) {
      asShown(next.batch);
      std::string_view text = next.batch.text;
      for (std::uint64_t number = next.batch.firstLine; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++result.counts.lines;
        // Nothing of a line that fails is kept.
        const std::size_t messageBefore = message.size(), piecesBefore = physicalLineOf.size();
        try {
          linesOf(line, timePrefix, nullptr, true,
                  [&](std::string_view piece, const TimeStamp* stamp) {
                    if (!physicalLineOf.empty()) message += '\n';
                    message.append(piece.data(), piece.size());
                    physicalLineOf.push_back(number);
                    stamps.push_back(stamp ? std::optional(*stamp) : std::nullopt);
                  });
        } catch (const std::runtime_error& e) {
          message.resize(messageBefore);
          physicalLineOf.resize(piecesBefore);
          stamps.resize(piecesBefore);
          lineFailed(result, input, number, std::string("line not classified: ") + e.what());
        }
      }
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
            if (writesRecords) {
              appendRecord(
                  result.output, options.format,
                  {input.label, physical(line), stamp ? std::string_view(stamp->text) : ""}, record,
                  colourRecords);
            }
            keep(result, {physical(line), stamp, std::move(record)});
          },
          &current);
    } catch (const std::runtime_error& e) {
      lineFailed(result, input, physical(current), std::string("line not classified: ") + e.what());
    }
    write(input, result, false, counts);
  }

  void write(const Input& input, BatchResult& result, bool live, Counts& counts) {
    put(result.output, live);
    if (hooks.onProgress && result.read.bytes > 0) hooks.onProgress(result.read);
    if (hooks.onRecord) {
      for (const FoundRecord& f : result.found) {
        hooks.onRecord(input.name, f.line, f.time ? &*f.time : nullptr, f.record);
      }
    }
    if (result.followed) hooks.follower->take(std::move(result.followed));
    if (!result.errors.empty()) {
      out.flush();
      err << result.errors;
    }
    if (hooks.onProblem) {
      for (const BatchResult::LineProblem& p : result.lineProblems) {
        hooks.onProblem(ProblemInfo{input.name, p.line, p.message, p.outOfMemory});
      }
    }
    trouble = trouble || result.trouble;
    found = found || result.counts.records > 0;
    sightings.add(result.sightings);
    counts += result.counts;
  }

  // Writes `text`; with `flush`, now. Stops the run at the first failed write.
  void put(const std::string& text, bool flush) {
    out << text;
    if (flush) out.flush();
    if (!out) throw WriteFailed();
  }

  const Options& options;
  std::FILE* standardInput;
  std::ostream& out;
  std::ostream& err;
  ToolHooks hooks;
  const bool writesRecords;
  const bool countOnly;
  const bool viewsOnly;
  const bool colourRecords;
  bool trouble = false;
  bool found = false;
  PrefixSightings sightings;  // of the input being classified
};

}  // namespace

int runClassifyTool(int argc, const char* const argv[], std::FILE* standardInput, std::ostream& out,
                    std::ostream& err, const ToolHooks& hooks) {
  int exitCode = 0;
  const std::optional<Options> options = parseOptions(argc, argv, out, err, exitCode);
  if (!options) return exitCode;
  if (options->report == ReportForm::None) {
    return Tool(*options, standardInput, out, err, hooks).run();
  }
  if (const auto clash = reportFileIsAnInput(*options)) {
    err << "bootrom-classify: " << shownText(*clash) << "\n";
    return ReportExit_Trouble;
  }
  ReportRun report(*options, out, err);
  const int classified =
      Tool(*options, standardInput, out, report.messages(), report.hooks(hooks)).run();
  return report.finish(classified);
}

}  // namespace bootrom_classify
