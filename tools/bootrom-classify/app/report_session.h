// The download report of a bootrom-classify run (--report): the records reach a
// DownloadReport through the tool's hooks, and when the run ends (the inputs closed, or
// Ctrl-C) the report is written, to standard output or to the --output file
// (ReportDestination), and gives the exit status.
//
//   ReportSession report(options, out, err);
//   const int classified = runTheTool(report.hooks(callerHooks), report.messages());
//   return report.finish(classified);
//
// While a live input is read and standard output is a terminal, the live view
// (LiveScreen) shows the report so far; finish() clears it before the final report. The
// run's messages go through messages(), so that each is written above the frame. Each
// batch's records are made into a ReportPiece on the thread that classifies it, and the
// pieces feed the model on the tool's writing thread; the drawing thread reads the model
// only under the session's lock. The model keeps no session that has ended: each form's
// outlet writes it to a temporary file as it ends (on the thread that ends it where the
// form allows), and finish() copies it into the report.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "download_report.h"
#include "line_buffer.h"
#include "live_end.h"
#include "live_screen.h"
#include "options.h"
#include "session_lines.h"
#include "tool_hooks.h"

namespace bootrom_classify {

class ReportDestination;

class ReportSession : private RecordFollower {
 public:
  ReportSession(const Options& options, std::ostream& out, std::ostream& err);
  ~ReportSession() override;
  ReportSession(const ReportSession&) = delete;
  ReportSession& operator=(const ReportSession&) = delete;

  // The hooks that feed the report; `also`'s onInput and onRecord still run (after the
  // report's), its follower is replaced by the report.
  ToolHooks hooks(const ToolHooks& also);

  // For the tool's messages, in place of standard error (written to `err`), on the thread
  // that calls finish().
  std::ostream& messages() { return messageStream; }

  // Clears the live view, writes the report and returns the exit status: 2 when the run
  // had trouble (`classifyStatus` 2) or the report could not be written, else the
  // report's own (reportExitStatus).
  int finish(int classifyStatus);

 private:
  std::shared_ptr<SessionOutlet> outletOf(ReportFormat form, bool colour);
  SessionRenderer renderer() const;  // for each piece of the report
  junit::SessionLines junitLines();
  std::unique_ptr<Part> newPart() const override;
  void take(std::unique_ptr<Part> part) override;
  void beginInput(const std::string& name, bool live);
  void addProblem(const ProblemInfo& problem);
  void addProgress(const InputProgress& batch);
  void addGap(const InputGap& gap);
  std::vector<std::string> frame() const;  // under the lock
  void changed();                          // under the lock, with the screen on
  // Whether another thread reads the model (the live view, the live run's end): the
  // model is then changed only under the lock.
  bool shared() const { return screen.on() || ending.on(); }
  // Memory ran out while the report was made (`where`): the reserve goes, the report is
  // marked incomplete and the problem named with `input`.
  void outOfMemory(const std::string& input, const char* where);
  // Writes the report in its form; false when memory ran out while it was written.
  bool writeForm(ReportDestination& destination, int status);

  const Options& options;
  std::ostream& out;
  std::ostream& err;
  const bool terminal;    // standard output is a terminal that takes ANSI sequences
  const bool textColour;  // the text report has colours (--color)
  SessionLines lines;     // the sessions' console lines read again (--report junit)
  // How the report's form writes each session as it ends, so that the model keeps none.
  const std::shared_ptr<SessionOutlet> outlet;

  std::mutex lock;  // guards `report` and `read` while shared()
  DownloadReport report;
  // Memory held back for the message and the report's last write when memory runs out:
  // given back then.
  static constexpr std::size_t kReserve = 4u << 20;
  std::unique_ptr<char[]> reserve;
  InputProgress read;                // of the current input, for the frame before its first session
  bool inputBegunByProblem = false;  // the last input was named by a problem, not opened
  LiveScreen screen;
  LiveEnd ending;  // --until-verdict, --timeout
  LineBuffer messageBuffer;
  std::ostream messageStream;
};

}  // namespace bootrom_classify
