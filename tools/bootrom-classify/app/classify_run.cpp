#include "classify_run.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch_reader.h"
#include "buffer_pool.h"
#include "descriptor_output.h"
#include "descriptor_source.h"
#include "exit_status.h"
#include "input_classifier.h"
#include "mav_control.h"
#include "messages.h"
#include "ordered_streams.h"
#include "port_watch.h"
#include "prefix_hint.h"
#include "record_output.h"
#include "stdout_terminal.h"

namespace bootrom_classify {

namespace {

// The first failed write: the run stops.
struct WriteFailed {};

// The run without --report: each input classified in turn, its records or counts
// written to `out`, its problems to `err`; the exit status from what was found.
class Tool {
 public:
  Tool(const Options& options, std::FILE* standardInput, std::ostream& out, std::ostream& err,
       const ToolHooks& hooks, SaveFile& save)
      : options(options),
        out(out),
        err(err),
        hooks(hooks),
        watch(portWatch(
            options.serial, [this](const std::string& text) { note(text); }, hooks.onGap)),
        opening{standardInput,
                options.lines == LineMode::Console,
                options.baud,
                [this](const std::string& text) { note(text); },
                [this](const Input& input, std::uint64_t position, const std::string& reason) {
                  problem(input.name, brokenTextMessage(input, position, reason));
                },
                save.saving([this](const std::string& what) { problem({}, what); }),
                options.reconnect ? &watch : nullptr,
                hooks.tapEach},
        classifier(settingsOf(options, out), hooks) {}

  int run(const std::vector<Input>* given) {
    if (options.trace) mav::setTraceLevels({2});
    const std::vector<Input> inputs =
        given != nullptr
            ? *given
            : listInputs({options.serial, options.inputs, options.follow, options.recursive},
                         [this](const std::string& what) { problem({}, what); });
    const bool labelled = inputs.size() > 1;
    Counts all;
    // The records go to standard output from a thread of their own.
    std::optional<WritesOnThread> writes;
    auto* descriptor = dynamic_cast<DescriptorOutput*>(out.rdbuf());
    if (descriptor != nullptr && writesRecords(options)) writes.emplace(*descriptor);
    try {
      if (readsAtOnce(inputs)) {
        classifyAtOnce(inputs, labelled, all);
      } else {
        for (Input input : inputs) {
          if (!labelled) input.label.clear();
          Counts counts;
          if (classifyInput(input, counts)) inputDone(input, counts, all);
        }
      }
      if (options.count && labelled) {
        std::string block;
        appendTotals(block, options.format, all);
        put(block, false);
      }
      out.flush();
      if (!out) throw WriteFailed();
    } catch (const WriteFailed&) {
      err << messageLine("write error: " + writeErrorText(out));
      return ExitStatus_Trouble;
    }
    return trouble ? ExitStatus_Trouble : found ? ExitStatus_Ok : ExitStatus_NoRecord;
  }

 private:
  static ClassifySettings settingsOf(const Options& options, std::ostream& out) {
    return {options.lines,           options.format,
            options.prefix.prefix(), options.maxLine,
            threadsOf(options),      options.count,
            writesRecords(options),  colourWanted(options.colour, showsOnTerminal(out))};
  }

  // With --report the records only feed the report.
  static bool writesRecords(const Options& options) {
    return !options.count && options.report == ReportFormat::None &&
           options.summary == ReportFormat::None;
  }

  static std::string brokenTextMessage(const Input& input, std::uint64_t position,
                                       const std::string& reason) {
    return quotedName(input) + ": broken text at byte " + std::to_string(position) + ": " + reason +
           "; written as U+FFFD";
  }

  // After an input that was opened: its block of counts, and its share of the totals.
  void inputDone(const Input& input, const Counts& counts, Counts& all) {
    if (options.count) {
      std::string block;
      appendCounts(block, options.format, input.label, counts);
      put(block, false);
    }
    all += counts;
  }

  // Whether the inputs are read several at once (one file alone is read in batches that
  // the jobs share): files whose bytes are all there (no FIFO, device or standard input,
  // which are read as they come; names that cannot be opened are told in their place all
  // the same), threads for them, and nobody who must see each input's bytes as they are
  // read in turn.
  bool readsAtOnce(const std::vector<Input>& inputs) const {
    const auto wholeFile = [](const Input& input) {
      using std::filesystem::file_type;
      std::error_code unknown;
      const file_type type =
          std::filesystem::status(std::filesystem::u8path(input.path), unknown).type();
      return input.kind == Input::Kind::File &&
             (type == file_type::regular || type == file_type::directory ||
              type == file_type::not_found || type == file_type::none);
    };
    return inputs.size() > 1 && threadsOf(options) > 1 && !options.trace && !hooks.tapEach &&
           std::all_of(inputs.begin(), inputs.end(), wholeFile);
  }

  // What was met while a file of a run that reads several at once was opened or read, on
  // the worker that read it, told on the writing thread in the place where a run that
  // reads one file after another tells it.
  struct Heard {
    std::string message;
    bool trouble;  // a problem of the file; else a note
  };

  // A file of such a run: opened, then read by one worker at a time; `counts` and
  // `cutShort` belong to the writing thread, the rest is read there once it is opened
  // (`heardOpening`) or ended (`heard`, `reading`, `reader`).
  struct OpenFile {
    OpenFile(const Input& input, const InputOpening& opening) : input(input), opening(opening) {}
    const Input input;                // what the sources, and the workers' classifying, refer to
    InputOpening opening;             // what was met goes to `heard`
    std::vector<Heard> heard;         // by the reading worker
    std::vector<Heard> heardOpening;  // met while it was opened
    std::string failure;              // why it could not be opened
    std::unique_ptr<ByteSource> source;
    bool live = false;
    std::optional<BatchReader> reader;
    std::optional<InputClassifier::Reading> reading;
    Counts counts;          // on the writing thread
    bool cutShort = false;  // memory ran out for it on the writing thread: told already
  };
  struct FileBatch {
    InputClassifier::InputBatch work;
    std::vector<Heard> heard;  // met while it was read
  };
  struct FileResult {
    std::optional<BatchResult> result;  // none when classifying it ran out of memory
    std::vector<Heard> heard;
  };

  // The files opened, read and classified on a pool of workers; each file's records,
  // messages and hooks in the order and place of reading them one after another.
  void classifyAtOnce(const std::vector<Input>& inputs, bool labelled, Counts& all) {
    const unsigned jobs = threadsOf(options);
    BufferPool outputs(2 * (std::size_t(jobs) + 2));
    StreamSteps<OpenFile, FileBatch, FileResult> steps;
    steps.open = [&](std::size_t index) { return openFile(inputs[index], labelled); };
    steps.next = [&](OpenFile& file, FileBatch& next) {
      if (!file.reading) return false;  // not opened
      const bool got = classifier.readBatch(*file.reading, next.work);
      next.heard = std::move(file.heard);
      file.heard.clear();
      return got;
    };
    steps.work = [&](const OpenFile& file, const FileBatch& batch) {
      FileResult done{std::nullopt, batch.heard};
      try {
        done.result = classifier.classifyBatch(file.input, batch.work, outputs.take());
      } catch (const std::bad_alloc&) {
        done.result.reset();
      }
      return done;
    };
    steps.begin = [&](std::size_t, OpenFile& file) { beginFile(file); };
    steps.done = [&](OpenFile& file, FileResult&& done) {
      tell(file.input, done.heard);
      try {
        if (!done.result) throw std::bad_alloc();
        write(file.input, *done.result, file.live, file.counts);
      } catch (const std::bad_alloc&) {
        outOfMemory(file.input, file.counts);
        file.cutShort = true;
        return false;
      }
      outputs.give(std::move(done.result->output));
      return true;
    };
    steps.end = [&](std::size_t, OpenFile& file) { endFile(file, all); };
    const InFlightBudget<InputClassifier::InputBatch> budget = InputClassifier::batchBudget(jobs);
    runStreamsInOrder<OpenFile, FileBatch, FileResult>(
        inputs.size(), jobs, steps,
        {budget.budget, [&](const FileBatch& batch) { return budget.weight(batch.work); }});
  }

  // On a worker.
  std::unique_ptr<OpenFile> openFile(const Input& input, bool labelled) {
    Input named = input;
    if (!labelled) named.label.clear();
    auto file = std::make_unique<OpenFile>(named, opening);
    std::vector<Heard>& heard = file->heard;
    file->opening.note = [&heard](const std::string& text) { heard.push_back({text, false}); };
    file->opening.brokenText = [&heard](const Input& input, std::uint64_t position,
                                        const std::string& reason) {
      heard.push_back({brokenTextMessage(input, position, reason), true});
    };
    try {
      file->source = openInput(file->input, file->opening);
    } catch (const OpenError& e) {
      file->failure = e.what();
    } catch (const ReadError& e) {  // at the first bytes, which tell whether it is gzip
      file->failure = "cannot read " + quotedName(input) + ": " + e.what();
    }
    file->heardOpening = std::move(heard);
    heard.clear();
    if (!file->source) return file;
    file->live = file->source->live();
    file->reader.emplace(*file->source, BatchReader::kBatchBytes, options.maxLine);
    file->reading.emplace(classifier.startReading(*file->reader, file->live));
    return file;
  }

  void tell(const Input& input, const std::vector<Heard>& heard) {
    for (const Heard& h : heard) {
      if (h.trouble) {
        problem(input.name, h.message);
      } else {
        note(h.message);
      }
    }
  }

  void beginFile(const OpenFile& file) {
    tell(file.input, file.heardOpening);
    if (!file.source) {
      problem(file.input.name, file.failure);
      return;
    }
    sightings = PrefixSightings();
    if (hooks.onInput) hooks.onInput(InputInfo{file.input.name, file.live});
  }

  void endFile(OpenFile& file, Counts& all) {
    if (!file.source) return;
    if (!file.cutShort) {
      tell(file.input, file.heard);
      if (file.reading->starved) outOfMemoryWhileReading(file.input);
      inputEnded(file.input, *file.reader, file.counts);
    }
    inputDone(file.input, file.counts, all);
  }

  void outOfMemory(const Input& input, const Counts& counts) {
    problem(input.name, input.name + ": out of memory; what was classified before is written", 0,
            true);
    if (hooks.onInputEnd) hooks.onInputEnd(InputTotals{input.name, counts.lines, counts.records});
  }

  void outOfMemoryWhileReading(const Input& input) {
    problem(input.name,
            input.name + ": out of memory while reading; the rest of it is not classified", 0,
            true);
  }

  // After the last batch of an input that was read to its end (or stopped).
  void inputEnded(const Input& input, const BatchReader& reader, const Counts& counts) {
    if (reader.failed()) {
      problem(input.name, "cannot read " + quotedName(input) + ": " + reader.error());
    }
    if (counts.records == 0) hintAtPrefix(input);
    if (hooks.onInputEnd) hooks.onInputEnd(InputTotals{input.name, counts.lines, counts.records});
  }

  // False when the input could not be opened.
  bool classifyInput(const Input& input, Counts& counts) {
    std::unique_ptr<ByteSource> source;
    try {
      source = openInput(input, opening);
    } catch (const OpenError& e) {
      problem(input.name, e.what());
      return false;
    } catch (const ReadError& e) {  // at the first bytes, which tell whether it is gzip
      problem(input.name, "cannot read " + quotedName(input) + ": " + e.what());
      return false;
    }
    const bool live = source->live();
    sightings = PrefixSightings();
    if (hooks.onInput) hooks.onInput(InputInfo{input.name, live});
    BatchReader reader(*source, BatchReader::kBatchBytes, options.maxLine);
    const InputClassifier::Writer write = [&](BatchResult& result) {
      this->write(input, result, live, counts);
    };
    try {
      if (options.trace) {
        classifier.asOneMessage(input, reader, write);
      } else if (!classifier.inBatches(input, reader, live, write)) {
        outOfMemoryWhileReading(input);
      }
    } catch (const std::bad_alloc&) {
      outOfMemory(input, counts);
      return true;
    }
    inputEnded(input, reader, counts);
    return true;
  }

  // Not trouble: the run goes on as it would without the hint.
  void hintAtPrefix(const Input& input) {
    if (const std::optional<std::string> hint = prefixHint(input.name, sightings)) note(*hint);
  }

  // A note on standard error that is no trouble.
  void note(const std::string& text) {
    // Flushed first so that, on a shared terminal, the message comes after the records written
    // before it. A failure here stays in the stream's state and is caught by the next put or the
    // check at the end of run.
    out.flush();
    err << shownMessageLine(text);
  }

  // Trouble of the input named `input` ("" for the run's own).
  void problem(const std::string& input, const std::string& what, std::uint64_t line = 0,
               bool outOfMemory = false) {
    out.flush();
    err << shownMessageLine(what);
    trouble = true;
    if (hooks.onProblem) hooks.onProblem(ProblemInfo{input, line, what, outOfMemory});
  }

  void write(const Input& input, BatchResult& result, bool live, Counts& counts) {
    // Comes first because it may throw: the hooks and counts then learn nothing of a batch whose
    // text could not be written.
    put(result.output, live);
    if (hooks.onProgress && result.read.bytes > 0) hooks.onProgress(result.read);
    if (hooks.onRecord) {
      for (const FoundRecord& f : result.found) {
        // The time is a pointer into the batch result, null if the record has none; a hook that
        // needs it later must copy it.
        hooks.onRecord(input.name, f.line, f.time ? &*f.time : nullptr, f.record);
      }
    }
    // Needs hooks.follower to be set whenever a batch brings followed data, which is moved out of
    // the result here.
    if (result.followed) hooks.follower->take(std::move(result.followed));
    if (!result.lineProblems.empty()) {
      // Joined into one text, so a batch with many bad lines costs one flush and one write.
      std::string errors;
      for (const BatchResult::LineProblem& p : result.lineProblems) {
        errors += shownMessageLine(p.message);
      }
      out.flush();
      err << errors;
      trouble = true;
    }
    if (hooks.onProblem) {
      for (const BatchResult::LineProblem& p : result.lineProblems) {
        hooks.onProblem(ProblemInfo{input.name, p.line, p.message, p.outOfMemory});
      }
    }
    found = found || result.counts.records > 0;
    sightings.add(result.sightings);
    counts += result.counts;
  }

  // Writes `text`; with `flush`, now. Stops the run at the first failed write.
  void put(const std::string& text, bool flush) {
    out << text;
    if (flush) out.flush();
    // Without a flush the text may only be buffered, so a failure can surface at a later put.
    if (!out) throw WriteFailed();
  }

  const Options& options;
  std::ostream& out;
  std::ostream& err;
  const ToolHooks hooks;
  // Declared before opening, which may point to it: members are destroyed in reverse order, so the
  // watch outlives its user.
  const PortWatch watch;  // of --reconnect
  const InputOpening opening;
  const InputClassifier classifier;
  bool trouble = false;
  bool found = false;
  PrefixSightings sightings;  // of the input being classified
};

}  // namespace

int classifyInputs(const Options& options, std::FILE* standardInput, std::ostream& out,
                   std::ostream& err, const ToolHooks& hooks, SaveFile& save,
                   const std::vector<Input>* inputs) {
  return Tool(options, standardInput, out, err, hooks, save).run(inputs);
}

}  // namespace bootrom_classify
