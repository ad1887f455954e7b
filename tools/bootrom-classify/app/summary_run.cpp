#include "summary_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "classify_run.h"
#include "exit_status.h"
#include "input_opening.h"
#include "messages.h"
#include "quoted_name.h"
#include "summary_session.h"

namespace bootrom_classify {

namespace {

// What the caller's onInput and onProblem heard of one input, in order, kept by the
// worker that read it and told again on the thread that merges, as a run of one input
// after another would have told them.
struct HeardEvent {
  bool opened;  // onInput; else onProblem
  std::string input;
  std::uint64_t line = 0;
  std::string message;
  bool outOfMemory = false;
};

// What summarising one input gave, for the thread that merges them in order.
struct InputResult {
  std::ostringstream messages;
  FleetSummary fleet;
  std::vector<HeardEvent> heard;
  int status = ExitStatus_Ok;
  bool outOfMemory = false;  // summarising it ran out: nothing of it is kept
  bool done = false;
};

// Hooks other than onInput and onProblem follow records or bytes as they come: with them
// the inputs are read one after another.
bool followsRecords(const ToolHooks& hooks) {
  return hooks.classify || hooks.onRecord || hooks.onProgress || hooks.onGap || hooks.onInputEnd ||
         hooks.tapEach || hooks.follower != nullptr;
}

// Whether the inputs may be read at once: several files (no standard input, port or
// followed file), threads to spare, and nobody following the records.
bool manyAtOnce(const Options& options, const std::vector<Input>& inputs, const ToolHooks& hooks) {
  return inputs.size() > 1 && threadsOf(options) > 1 && !options.trace && !followsRecords(hooks) &&
         std::all_of(inputs.begin(), inputs.end(),
                     [](const Input& input) { return input.kind == Input::Kind::File; });
}

void summariseOne(const Options& options, const Input& input, InputResult& result) {
  SaveFile save;  // no --save: it takes one input only
  std::ostringstream unused;
  SummarySession summary(options, unused, result.messages);
  const std::vector<Input> one = {input};
  ToolHooks heard;
  heard.onInput = [&result](const InputInfo& info) {
    result.heard.push_back({true, info.name, 0, "", false});
  };
  heard.onProblem = [&result](const ProblemInfo& problem) {
    result.heard.push_back({false, std::string(problem.input), problem.line,
                            std::string(problem.message), problem.outOfMemory});
  };
  result.status = classifyInputs(options, nullptr, unused, summary.messages(), summary.hooks(heard),
                                 save, &one);
  result.fleet = std::move(summary.result());
}

void tellAgain(const std::vector<HeardEvent>& heard, const ToolHooks& hooks) {
  for (const HeardEvent& event : heard) {
    if (event.opened && hooks.onInput) hooks.onInput(InputInfo{event.input, false});
    if (!event.opened && hooks.onProblem) {
      hooks.onProblem(ProblemInfo{event.input, event.line, event.message, event.outOfMemory});
    }
  }
}

class ManyAtOnce {
 public:
  ManyAtOnce(const Options& options, const std::vector<Input>& inputs)
      : each(options), inputs(inputs), results(inputs.size()) {
    const unsigned threads = threadsOf(options);
    workers = std::min<std::size_t>(threads, inputs.size());
    // Twice the cores between them, so that the last captures, with no others beside
    // them, still use the cores the finished ones left.
    each.jobs = std::max(1u, 2 * threads / static_cast<unsigned>(workers));
  }

  ManyAtOnce(const ManyAtOnce&) = delete;
  ManyAtOnce& operator=(const ManyAtOnce&) = delete;
  ~ManyAtOnce() { stop(); }

  // Starts the pool, as many of its threads as can be had (under a memory limit a thread
  // or its stack may not be); false when not one could be.
  bool start() {
    pool.reserve(workers);
    try {
      while (pool.size() < workers) pool.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return !pool.empty();
  }

  // Merges each input's summary into `summary` in input order, its messages to `err` as
  // they come; true when one of them had trouble. Memory running out while an input is
  // summarised costs that input; while it is merged, that input and the rest.
  bool run(SummarySession& summary, std::ostream& err, const ToolHooks& hooks) {
    bool trouble = false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      InputResult& result = waitFor(i);
      if (result.outOfMemory) {
        summary.cutShort(inputs[i].name, false);
        trouble = true;
        continue;
      }
      try {
        err << result.messages.str() << std::flush;
        tellAgain(result.heard, hooks);
        const bool merged = mergeInto(summary.result(), result, err);
        trouble = trouble || !merged || result.status == ExitStatus_Trouble;
      } catch (const std::bad_alloc&) {
        stop();
        results.clear();  // what the pool summarised goes
        summary.cutShort(inputs[i].name, true);
        return true;
      }
      result.fleet = FleetSummary();
    }
    return trouble;
  }

 private:
  void work() {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      try {
        summariseOne(each, inputs[i], results[i]);
      } catch (const std::bad_alloc&) {
        results[i] = InputResult();
        results[i].outOfMemory = true;
      }
      const std::lock_guard<std::mutex> guard(lock);
      results[i].done = true;
      ready.notify_all();
    }
  }

  // The pool takes no more inputs; returns when it has ended those it had taken.
  void stop() {
    next = inputs.size();
    for (std::thread& thread : pool) thread.join();
    pool.clear();
  }

  InputResult& waitFor(std::size_t i) {
    std::unique_lock<std::mutex> guard(lock);
    ready.wait(guard, [&] { return results[i].done; });
    return results[i];
  }

  static bool mergeInto(FleetSummary& fleet, InputResult& result, std::ostream& err) {
    bool merged = true;
    const FleetSummary& part = result.fleet;
    for (const UnreadableInput& input : part.unreadable()) fleet.addUnreadable(input);
    for (const std::string& why : part.cutShortBy()) fleet.cutShort(why);
    for (const std::string& name : part.notRead()) fleet.addNotRead(name);
    fleet.leftOutOfPeriod(part.periodLeftOut());
    for (const auto* captures : {&part.captures(), &part.damaged()}) {
      for (const auto& entry : *captures) {
        CaptureSummary capture = entry.second;
        if (fleet.add(std::move(capture)) != nullptr) {
          err << shownMessageLine(quotedName(entry.first) +
                                  " was read twice with different content; only the first is "
                                  "summarised");
          merged = false;
        }
      }
    }
    return merged;
  }

  Options each;  // the options of each input's run
  const std::vector<Input>& inputs;
  std::vector<InputResult> results;  // by input; each written by one worker, then read here
  std::size_t workers = 1;           // the pool's threads, as planned
  std::vector<std::thread> pool;     // joined by the destructor
  std::atomic<std::size_t> next{0};
  std::mutex lock;  // guards InputResult::done
  std::condition_variable ready;
};

// Relative paths of files opened in `folder`, their names kept.
void openedIn(const std::string& folder, std::vector<Input>& inputs) {
  for (Input& input : inputs) {
    if (input.kind == Input::Kind::File && std::filesystem::u8path(input.path).is_relative()) {
      input.path =
          (std::filesystem::u8path(folder) / std::filesystem::u8path(input.path)).u8string();
    }
  }
}

}  // namespace

int runSummary(const Options& options, std::FILE* standardInput, std::ostream& out,
               std::ostream& err, const ToolHooks& hooks, SaveFile& save) {
  std::vector<std::string> runProblems;
  std::vector<Input> inputs =
      listInputs({options.serial, options.inputs, options.follow, options.recursive},
                 [&](const std::string& what) { runProblems.push_back(what); });
  if (!hooks.inputsFolder.empty()) openedIn(hooks.inputsFolder, inputs);
  SummarySession summary(options, out, err);
  for (const std::string& problem : runProblems) {
    err << shownMessageLine(problem);
    summary.addRunProblem(problem);
  }
  int classified = runProblems.empty() ? ExitStatus_Ok : ExitStatus_Trouble;
  std::optional<ManyAtOnce> many;
  if (manyAtOnce(options, inputs, hooks)) many.emplace(options, inputs);
  if (many && many->start()) {
    if (many->run(summary, err, hooks)) classified = ExitStatus_Trouble;
  } else {
    try {
      const int status = classifyInputs(options, standardInput, out, summary.messages(),
                                        summary.hooks(hooks), save, &inputs);
      if (status == ExitStatus_Trouble) classified = status;
    } catch (const std::bad_alloc&) {
      summary.cutShortHere();
      classified = ExitStatus_Trouble;
    }
  }
  return summary.finish(classified);
}

int summariseFiles(const Options& options, const std::vector<Input>& inputs, std::ostream& err,
                   const ToolHooks& hooks, FleetSummary& fleet) {
  std::ostringstream unused;
  SummarySession summary(options, unused, err);
  int status = ExitStatus_Ok;
  std::optional<ManyAtOnce> many;
  if (manyAtOnce(options, inputs, hooks)) many.emplace(options, inputs);
  if (many && many->start()) {
    if (many->run(summary, err, hooks)) status = ExitStatus_Trouble;
  } else {
    SaveFile save;  // adding captures saves nothing
    try {
      if (classifyInputs(options, nullptr, unused, summary.messages(), summary.hooks(hooks), save,
                         &inputs) == ExitStatus_Trouble) {
        status = ExitStatus_Trouble;
      }
    } catch (const std::bad_alloc&) {
      summary.cutShortHere();
      status = ExitStatus_Trouble;
    }
  }
  fleet = std::move(summary.result());
  return status;
}

}  // namespace bootrom_classify
