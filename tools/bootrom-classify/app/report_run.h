// The download report of a bootrom-classify run (--report): the records reach a
// DownloadReport through the tool's hooks, and when the run ends (the inputs closed, or
// Ctrl-C) the report is written, to standard output or to the --output file, and gives
// the exit status.
//
//   ReportRun report(options, out, err);
//   const int classified = runTheTool(report.hooks(callerHooks));
//   return report.finish(classified);
//
// While a live input is read and standard output is a terminal, a live view (a progress
// bar per file, the current step, the verdict so far) is redrawn in place on a thread of
// its own, at most every kRedrawInterval (and every kWaitingRedraw while it shows how long
// ago the last byte came) and once more for the last state; finish()
// clears it before the final report. The run's messages go through messages(): each is
// written with the frame taken off the screen, and the frame is drawn again below it. Each batch's
// records are made into a ReportPiece on the thread that classifies it, and the pieces feed the
// model on the tool's writing thread; the drawing thread reads the model only under the run's lock.
// The model keeps no session that has ended: each form's outlet writes it to a temporary file as it
// ends (on the thread that ends it where the form allows), and finish() copies it into the report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

#include "download_report.h"
#include "options.h"
#include "tool_hooks.h"

namespace bootrom_classify {

class ReportRun : private RecordFollower {
 public:
  static constexpr std::chrono::milliseconds kRedrawInterval{80};
  static constexpr std::chrono::seconds kWaitingRedraw{1};

  ReportRun(const Options& options, std::ostream& out, std::ostream& err);
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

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
  static std::shared_ptr<SessionOutlet> outletOf(ReportForm form, bool colour);
  SessionRenderer renderer() const;  // for each piece of the report
  std::unique_ptr<Part> newPart() const override;
  void take(std::unique_ptr<Part> part) override;
  void beginInput(const std::string& name, bool live);
  void addProblem(const ProblemInfo& problem);
  void addProgress(const InputProgress& batch);
  void changed();  // under the lock: the model has changed, wake the drawing thread
  void startScreen();
  void stopScreen();
  void drawLoop();
  void drawNow(std::unique_lock<std::mutex>& lock);  // renders under the lock, writes outside
  void message(std::string_view text);               // whole lines
  // Memory ran out while the report was made (`where`): the reserve goes, the report is
  // marked incomplete and the problem named with `input`.
  void outOfMemory(const std::string& input, const char* where);

  // Hands whole lines written to it to `deliver` as they are completed; the rest on
  // finishLine() or at the end.
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(std::function<void(std::string_view)> deliver)
        : deliver(std::move(deliver)) {}
    ~LineBuffer() override { finishLine(); }
    void finishLine();

   protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;

   private:
    void deliverLines();
    std::function<void(std::string_view)> deliver;
    std::string pending;
  };

  const Options& options;
  std::ostream& out;
  std::ostream& err;
  const bool terminal;    // standard output is a terminal that takes ANSI sequences
  const bool textColour;  // the text report has colours (--color)
  // How the report's form writes each session as it ends, so that the model keeps none.
  const std::shared_ptr<SessionOutlet> outlet;

  std::mutex lock;  // guards `report` and the fields below while the screen thread runs
  std::condition_variable wake;
  DownloadReport report;
  // Memory held back for the message and the report's last write when memory runs out:
  // given back then.
  static constexpr std::size_t kReserve = 4u << 20;
  std::unique_ptr<char[]> reserve;
  InputProgress read;     // of the current input, for the frame before its first session
  bool screenOn = false;  // set on the tool's thread; the drawing thread exists while true
  bool dirty = false;     // records since the last frame
  bool stopping = false;
  bool inputBegunByProblem = false;  // the last input was named by a problem, not opened
  std::mutex terminalLock;           // held while a frame or a message is written
  std::size_t shownRows = 0;         // rows of the frame on the screen; under terminalLock
  std::thread screen;
  LineBuffer messageBuffer;
  std::ostream messageStream;
};

}  // namespace bootrom_classify
