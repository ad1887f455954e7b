/*
 * Runs the tool from parsed options to exit status. Tool takes the inputs one after another: each
 * is read through a BatchReader and classified either batch by batch in several jobs or, with
 * tracing, as one message. Both ways collect output, error text and counts in a BatchResult, which
 * write() sends to the streams and adds to the input's counts. Failures do not stop the run; they
 * raise a shared status that run() returns at the end.
 */
#include "classify_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch_reader.h"
#include "bootrom.h"
#include "classify_options.h"
#include "mav_control.h"
#include "ordered_pipeline.h"
#include "record_output.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;

namespace {

// The order of the two values matters: status is only ever raised with std::max, so an input or
// output failure outranks a line that could not be classified.
constexpr int kLineFailed = 1;
constexpr int kInputFailed = 2;

// What classifying one batch gave, ready to be written in input order.
struct BatchResult {
  // Results are collected here instead of going straight to the streams, so that classifying a
  // batch writes nothing and write() decides when the text appears.
  std::string output;
  std::string errors;
  Counts counts;
};

// One input: its name as the user gave it, and the label records carry (empty with a
// single input).
struct Input {
  std::string name;
  std::string label;
};

std::string describe(const std::string& name) {
  return name == "-" ? "standard input" : "'" + name + "'";
}

// Builds a message such as "bootrom-classify: a.log:12: line not classified: ..." with the name as
// the user gave it, even for a single input, where records carry no label.
void reportLineFailure(std::string& errors, const Input& input, std::uint64_t line,
                       const char* what) {
  errors += "bootrom-classify: " + (input.name == "-" ? std::string("-") : input.name) + ":" +
            std::to_string(line) + ": line not classified: " + what + "\n";
}

// Keeps references to the options and streams, which must outlive it. status and the output
// streams are changed in run() and the steps it calls, while classifyBatch() is const and fills
// only its own result, so that batches can be classified side by side.
class Tool {
 public:
  Tool(const Options& options, std::FILE* standardInput, std::ostream& out, std::ostream& err,
       const LineClassifier& classify)
      : options(options),
        standardInput(standardInput),
        out(out),
        err(err),
        classify(classify),
        // Counting needs no records: the types of the matches are enough.
        countOnly(options.count && !classify) {
    // countOnly was settled from the constructor's argument before this default is put in. A
    // classifier given by the caller is therefore used even when only counting.
    if (!this->classify) {
      this->classify = [](std::string_view line, std::list<ParsedMessage>& records) {
        Bootrom::parseLine(line, records, /*traced=*/false);
      };
    }
  }

  int run() {
    if (options.trace) mav::setTraceLevels({2});
    const bool labelled = options.inputs.size() > 1;
    Counts all;
    for (const std::string& name : options.inputs) {
      const Input input{name, labelled ? name : std::string()};
      Counts counts;
      // An input that fails gets no counts block and is left out of the total, though records
      // written from its earlier batches stay in the output.
      if (!classifyInput(input, counts)) continue;
      if (options.count) {
        std::string block;
        appendCounts(block, options.format, input.label, counts);
        out << block;
      }
      all += counts;
    }
    // Only text output gets a block for all inputs; in jsonl the counts stay per input.
    if (options.count && labelled && options.format == Format::Text) {
      std::string block;
      appendCounts(block, options.format, "all inputs", all);
      out << block;
    }
    // Flushing first brings out write errors still hidden in the buffer, so that the test below
    // sees them.
    out.flush();
    if (!out) {
      err << "bootrom-classify: cannot write the output\n";
      status = std::max(status, kInputFailed);
    }
    return status;
  }

 private:
  // False when the input could not be opened or read to its end.
  bool classifyInput(const Input& input, Counts& counts) {
    // Owns only a file opened here; for "-" it stays empty, so standard input is never closed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    std::FILE* stream = standardInput;
    if (input.name != "-") {
      // A folder is never an input. Some systems open it and fail at the first read, others
      // (Windows) refuse to open it with "Permission denied": name it the same everywhere.
      std::error_code notAFolder;
      // The overload with an error code does not throw. A path that cannot be examined counts as
      // no folder and goes on to fopen, whose error is then reported.
      if (std::filesystem::is_directory(input.name, notAFolder)) {
        return inputFailed("cannot read " + describe(input.name), EISDIR);
      }
      // Cleared so that a stale value is not reported if fopen fails without setting errno;
      // inputFailed turns 0 into EIO.
      errno = 0;
      file.reset(std::fopen(input.name.c_str(), "rb"));
      if (!file) return inputFailed("cannot open " + describe(input.name), errno);
      stream = file.get();
    }
    BatchReader reader(stream);
    if (options.trace) {
      classifyAsOneMessage(input, reader, counts);
    } else {
      classifyInBatches(input, reader, counts);
    }
    // Can be tested only after classification, since the reader meets an error while batches are
    // being drawn from it.
    if (reader.failed()) {
      err << "bootrom-classify: cannot read " << describe(input.name) << ": " << reader.error()
          << "\n";
      status = std::max(status, kInputFailed);
      return false;
    }
    return true;
  }

  bool inputFailed(const std::string& what, int error) {
    err << "bootrom-classify: " << what << ": " << std::strerror(error ? error : EIO) << "\n";
    status = std::max(status, kInputFailed);
    return false;
  }

  void classifyInBatches(const Input& input, BatchReader& reader, Counts& counts) {
    // hardware_concurrency() may return 0 when the number is unknown, hence the minimum of one
    // job.
    const unsigned jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    runInOrder<Batch, BatchResult>(
        jobs, [&reader](Batch& batch) { return reader.next(batch); },
        [&](const Batch& batch) { return classifyBatch(input, batch); },
        [&](BatchResult&& result) { write(result, counts); });
  }

  BatchResult classifyBatch(const Input& input, const Batch& batch) const {
    BatchResult result;
    std::string_view text = batch.text;
    std::list<ParsedMessage> records;
    std::vector<MessageType> types;
    const std::function<void(MessageType)> addType = [&types](MessageType t) {
      types.push_back(t);
    };
    // With "a\nb" the first pass takes "a" and removes two characters, the second takes "b" and
    // empties the text. A final line feed adds no empty line, but "\n" alone is one empty line.
    // The number advances in the loop header, so it stays right after a continue.
    for (std::uint64_t number = batch.firstLine; !text.empty(); ++number) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      ++result.counts.lines;
      records.clear();
      types.clear();
      try {
        if (countOnly) {
          Bootrom::matchTypes(line, addType);
        } else {
          classify(line, records);
        }
      } catch (const std::runtime_error& e) {
        // The line still counts as read, but matches found before the exception are dropped,
        // because the loops that add them are skipped.
        reportLineFailure(result.errors, input, number, e.what());
        continue;
      }
      // Only one of the two lists is filled for a line, depending on countOnly, so no match is
      // counted twice.
      for (const MessageType type : types) result.counts.add(type);
      for (const ParsedMessage& record : records) add(result, input, number, record);
    }
    return result;
  }

  void classifyAsOneMessage(const Input& input, BatchReader& reader, Counts& counts) {
    std::string message;
    for (Batch batch; reader.next(batch);) message += batch.text;
    // Nothing is classified from a partly read input; classifyInput() reports the error.
    if (reader.failed()) return;
    BatchResult result;
    result.counts.lines = countLines(message);
    // parseNumbered is given this variable's address, and its value is the line number used if an
    // exception ends the parse. Records already passed to the callback are still written.
    std::uint64_t current = 0;
    try {
      Bootrom::parseNumbered(
          message,
          [&](std::uint64_t line, ParsedMessage&& record) { add(result, input, line, record); },
          &current);
    } catch (const std::runtime_error& e) {
      reportLineFailure(result.errors, input, current, e.what());
    }
    write(result, counts);
  }

  void add(BatchResult& result, const Input& input, std::uint64_t line,
           const ParsedMessage& record) const {
    result.counts.add(record.type);
    if (!options.count) appendRecord(result.output, options.format, {input.label, line}, record);
  }

  void write(const BatchResult& result, Counts& counts) {
    out << result.output;
    if (!result.errors.empty()) {
      // Brings the records out before the messages about the same batch, which matters when both
      // streams go to one terminal.
      out.flush();
      err << result.errors;
      status = std::max(status, kLineFailed);
    }
    counts += result.counts;
  }

  const Options& options;
  std::FILE* standardInput;
  std::ostream& out;
  std::ostream& err;
  LineClassifier classify;
  const bool countOnly;
  int status = 0;
};

}  // namespace

int runClassifyTool(int argc, const char* const argv[], std::FILE* standardInput, std::ostream& out,
                    std::ostream& err, const LineClassifier& classify) {
  int exitCode = 0;
  const std::optional<Options> options = parseOptions(argc, argv, out, err, exitCode);
  if (!options) return exitCode;
  // The Options object lives in this function and so outlasts the Tool that refers to it.
  return Tool(*options, standardInput, out, err, classify).run();
}

}  // namespace bootrom_classify
