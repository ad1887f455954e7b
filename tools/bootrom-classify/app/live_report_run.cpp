#include "live_report_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fed_pipe.h"

namespace bootrom_classify {

// One form's run: the tool reading the pipe as its standard input, on a thread of its own.
struct LiveReportRun::FormRun {
  FormRun(const std::string& form, const ToolHooks& hooks,
          const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--report", form, "--jobs", "1"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--", "-"});
    std::FILE* input = pipe.takeReadEnd();
    thread = std::thread([this, arguments, hooks, input] {
      run = runInProcess(arguments, hooks, input);
      std::fclose(input);
      const std::lock_guard<std::mutex> guard(lock);
      done = true;
      ended.notify_all();
    });
  }
  ~FormRun() { finish(); }

  // A run that ended early (its input refused) reads no more: the rest is dropped.
  void feed(std::string_view bytes) { pipe.write(bytes); }
  // Waits until the run has ended on its own, at most until `deadline`.
  void awaitEnd(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock);
    ended.wait_until(guard, deadline, [this] { return done.load(); });
  }
  void finish() {
    pipe.closeWriteEnd();
    if (thread.joinable()) thread.join();
  }

  FedPipe pipe;
  InProcessRun run;               // written by `thread`, read once it has ended
  std::atomic<bool> done{false};  // `run` is whole; set under `lock`
  std::mutex lock;
  std::condition_variable ended;
  std::thread thread;
};

const std::vector<std::string>& LiveReportRun::forms() {
  static const std::vector<std::string> all{"text", "json", "html", "junit"};
  return all;
}

LiveReportRun::LiveReportRun(const ToolHooks& hooks, const std::vector<std::string>& options) {
  for (const std::string& form : forms()) {
    runs.push_back(std::make_unique<FormRun>(form, form == "json" ? hooks : ToolHooks(), options));
  }
}

LiveReportRun::~LiveReportRun() { close(); }

bool LiveReportRun::anyEnded() const {
  return std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run->done.load(); });
}

void LiveReportRun::feed(std::string_view bytes) {
  if (isClosed) throw std::logic_error("the live report is closed");
  // Once a run has ended on its own the download is over for every form: what comes
  // after is in none of them.
  if (anyEnded()) return;
  for (const auto& run : runs) run->feed(bytes);
}

void LiveReportRun::close() {
  // The forms' runs read the same bytes under the same options, so that one ending on
  // its own means each of the others does by the same rule, a look of its watch later:
  // closing their input first would leave out of their report what ended it (the time
  // limit). The bound keeps close() from waiting on a run that never would.
  if (!isClosed && anyEnded()) {
    const auto deadline = std::chrono::steady_clock::now() + kOthersEnd;
    for (const auto& run : runs) run->awaitEnd(deadline);
  }
  for (const auto& run : runs) run->finish();
  isClosed = true;
}

bool LiveReportRun::closed() const { return isClosed; }

bool LiveReportRun::ended() const {
  for (std::size_t i = 0; i < forms().size(); ++i) {
    if (forms()[i] == "json") return runs[i]->done;
  }
  return false;
}

const InProcessRun& LiveReportRun::result(const std::string& form) const {
  for (std::size_t i = 0; i < forms().size(); ++i) {
    if (forms()[i] != form) continue;
    if (!isClosed) throw std::logic_error("the live report is not closed yet");
    return runs[i]->run;
  }
  throw std::invalid_argument("'" + form + "' is not a report form (text, json, html, junit)");
}

}  // namespace bootrom_classify
