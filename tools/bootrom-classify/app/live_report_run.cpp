#include "live_report_run.h"

#include <atomic>
#include <cstdio>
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
      done = true;
    });
  }
  ~FormRun() { finish(); }

  // A run that ended early (its input refused) reads no more: the rest is dropped.
  void feed(std::string_view bytes) { pipe.write(bytes); }
  void finish() {
    pipe.closeWriteEnd();
    if (thread.joinable()) thread.join();
  }

  FedPipe pipe;
  InProcessRun run;               // written by `thread`, read once it has ended
  std::atomic<bool> done{false};  // `run` is whole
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

void LiveReportRun::feed(std::string_view bytes) {
  if (isClosed) throw std::logic_error("the live report is closed");
  for (const auto& run : runs) run->feed(bytes);
}

void LiveReportRun::close() {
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
