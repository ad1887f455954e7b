// The tool's download report of bytes that the caller reads itself (the Python package's
// LiveReport): the bytes are fed as they arrive, and the tool runs in process on them as
// on a pipe at its standard input, once for each report form, so that each form's report
// is the tool's own bytes for the same bytes on a pipe.
//
//   LiveReportRun run(hooks, {"--until-verdict", "--settle", "2s"});   // options of each run
//   run.feed(bytes);                   // any thread, one at a time
//   run.close();                       // the end of the input: the runs finish
//   run.result("junit").output;        // as `bootrom-classify --report junit` on a pipe
//
// Each form's run has a thread of its own that reads its pipe; feed() blocks only while
// a run has not yet read what came before. With --until-verdict or --timeout among the
// options each run ends on its own, as the tool does (ended()), through a run end of its
// own (stop_signal.h), so that no run's end cuts another's reading short; what is fed
// after the first has ended is dropped, and close() lets the others end by the rule too.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "in_process_run.h"
#include "tool_hooks.h"

namespace bootrom_classify {

class LiveReportRun {
 public:
  // The forms reported, in this order: those of --report.
  static const std::vector<std::string>& forms();

  // `hooks` are given to the json form's run alone, called on its thread; `options` are
  // the tool's, given to every run before its input.
  explicit LiveReportRun(const ToolHooks& hooks = ToolHooks(),
                         const std::vector<std::string>& options = {});
  ~LiveReportRun();  // closes and waits for the runs
  LiveReportRun(const LiveReportRun&) = delete;
  LiveReportRun& operator=(const LiveReportRun&) = delete;

  // Passes `bytes` on to every run. Throws std::logic_error once closed.
  void feed(std::string_view bytes);
  // How long close() waits for the other runs to end on their own once one has.
  static constexpr std::chrono::seconds kOthersEnd{5};

  // Ends the input and waits until every run has written its report. Idempotent.
  void close();
  bool closed() const;
  // Whether the json form's run has written its report (closed, or it ended on its own).
  bool ended() const;
  // The run of `form` once closed; throws std::invalid_argument for another form and
  // std::logic_error before close().
  const InProcessRun& result(const std::string& form) const;

 private:
  struct FormRun;
  bool anyEnded() const;
  std::vector<std::unique_ptr<FormRun>> runs;  // as forms()
  bool isClosed = false;
};

}  // namespace bootrom_classify
