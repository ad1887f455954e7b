/*
 * Classifies a list of inputs one after another and turns the outcome into an exit status.
 * classifyInputs builds one Tool for the run; it opens each input, reads it in batches, and passes
 * every batch result through write, which sends out the text, calls the hooks and adds up the
 * counts. Trouble with one input is reported and remembered while the run goes on, whereas a
 * failed write ends the whole run by an exception.
 */
#include "classify_run.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch_reader.h"
#include "descriptor_output.h"
#include "descriptor_source.h"
#include "exit_status.h"
#include "input_classifier.h"
#include "mav_control.h"
#include "messages.h"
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
  // The callbacks capture this and opening may hold the address of watch, so a Tool must stay
  // where it was built. classifyInputs uses it as a temporary that is not copied or moved.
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
                  // Goes through problem, not note, so broken text makes the exit status Trouble
                  // even if records are found.
                  problem(input.name, quotedName(input) + ": broken text at byte " +
                                          std::to_string(position) + ": " + reason +
                                          "; written as U+FFFD");
                },
                save.saving([this](const std::string& what) { problem({}, what); }),
                options.reconnect ? &watch : nullptr,
                hooks.tapEach},
        classifier(settingsOf(options, out), hooks) {}

  int run(const std::vector<Input>* given) {
    if (options.trace) mav::setTraceLevels({2});
    // Null means that the inputs are listed from the options. An empty vector is taken as it is:
    // nothing is classified, and without trouble the run ends with NoRecord.
    const std::vector<Input> inputs =
        given != nullptr
            ? *given
            : listInputs({options.serial, options.inputs, options.follow, options.recursive},
                         [this](const std::string& what) { problem({}, what); });
    const bool labelled = inputs.size() > 1;
    Counts all;
    try {
      for (Input input : inputs) {
        if (!labelled) input.label.clear();
        Counts counts;
        // An input that could not be opened gets no block of counts, not even one of zeros.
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
      // Text may still sit in the stream's buffer; flushing before the check lets a late write
      // error reach the exit status.
      out.flush();
      if (!out) throw WriteFailed();
    } catch (const WriteFailed&) {
      err << messageLine("write error: " + writeErrorText(out));
      return ExitStatus_Trouble;
    }
    // Trouble outranks success: records from one input do not hide that another could not be read.
    return trouble ? ExitStatus_Trouble : found ? ExitStatus_Ok : ExitStatus_NoRecord;
  }

 private:
  // Called while the members are being initialised, so it works from its arguments alone.
  static ClassifySettings settingsOf(const Options& options, std::ostream& out) {
    return {options.lines, options.format, options.prefix.prefix(), options.maxLine,
            threadsOf(options), options.count,
            // With --report the records only feed the report.
            !options.count && options.report == ReportFormat::None &&
                options.summary == ReportFormat::None,
            colourWanted(options.colour, showsOnTerminal(out))};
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
    // Starts afresh, or the hint for this input would rest on what earlier ones held.
    sightings = PrefixSightings();
    if (hooks.onInput) hooks.onInput(InputInfo{input.name, live});
    BatchReader reader(*source, BatchReader::kBatchBytes, options.maxLine);
    // Inside the lambda the plain name write means this local variable, so the member needs
    // this->.
    const InputClassifier::Writer write = [&](BatchResult& result) {
      this->write(input, result, live, counts);
    };
    try {
      if (options.trace) {
        classifier.asOneMessage(input, reader, write);
      } else if (!classifier.inBatches(input, reader, live, write)) {
        problem(input.name,
                input.name + ": out of memory while reading; the rest of it is not classified", 0,
                true);
      }
    } catch (const std::bad_alloc&) {
      problem(input.name, input.name + ": out of memory; what was classified before is written", 0,
              true);
      // Returning true lets run still print and add up the counts gathered before memory ran out.
      if (hooks.onInputEnd) hooks.onInputEnd(InputTotals{input.name, counts.lines, counts.records});
      return true;
    }
    // Checked after the batches, so whatever was read before the failure is already written and
    // counted.
    if (reader.failed()) {
      problem(input.name, "cannot read " + quotedName(input) + ": " + reader.error());
    }
    if (counts.records == 0) hintAtPrefix(input);
    if (hooks.onInputEnd) hooks.onInputEnd(InputTotals{input.name, counts.lines, counts.records});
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
