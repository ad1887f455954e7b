/*
 * Feeds classified records into one report, then writes it in the chosen form and derives the exit
 * status. When an input is live and standard output is a terminal, a second thread redraws a view
 * of the report as it grows; from then on both threads share the report and the dirty flag under
 * one lock. finish() must come after the last record, since it ends the drawing thread before it
 * completes and writes the report.
 */
#include "report_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "descriptor_output.h"
#include "output_terminal.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/live_view.h"
#include "report/report_exit.h"
#include "report/text_report.h"

namespace bootrom_classify {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

ReportRun::ReportRun(const Options& options, std::ostream& out, std::ostream& err)
    : options(options), out(out), err(err), terminal(ansiTerminal(kStandardOutput)) {}

// A std::thread destroyed while still joinable ends the program, so the screen is stopped here
// too, in case finish() was not reached.
ReportRun::~ReportRun() { stopScreen(); }

// The returned hooks hold this object's address, so it must outlive them. The caller's own onInput
// and onRecord run after the report has been updated; the other members of also are passed on as
// they came.
ToolHooks ReportRun::hooks(const ToolHooks& also) {
  ToolHooks hooks = also;
  hooks.onInput = [this, next = also.onInput](const InputInfo& input) {
    beginInput(input.name, input.live);
    if (next) next(input);
  };
  hooks.onRecord = [this, next = also.onRecord](const std::string& input, std::uint64_t line,
                                                const TimeStamp* time,
                                                const zib::telvik::quon::ParsedMessage& record) {
    add(line, time, record);
    if (next) next(input, line, time, record);
  };
  return hooks;
}

void ReportRun::beginInput(const std::string& name, bool live) {
  if (live && terminal) startScreen();
  if (!screenOn) {
    report.beginInput(name);
    return;
  }
  std::lock_guard<std::mutex> guard(lock);
  report.beginInput(name);
  changed();
}

void ReportRun::add(std::uint64_t line, const TimeStamp* time,
                    const zib::telvik::quon::ParsedMessage& record) {
  // Without a live view only this thread touches the model: no lock on the fast path.
  if (!screenOn) {
    report.add(line, time, record);
    return;
  }
  std::lock_guard<std::mutex> guard(lock);
  report.add(line, time, record);
  changed();
}

// The caller must hold lock, as dirty is shared with the drawing thread.
void ReportRun::changed() {
  if (dirty) return;  // the drawing thread has been woken already
  dirty = true;
  wake.notify_one();
}

void ReportRun::startScreen() {
  if (screenOn) return;
  screenOn = true;
  screen = std::thread([this] { drawLoop(); });
}

void ReportRun::drawLoop() {
  std::unique_lock<std::mutex> guard(lock);
  while (!stopping) {
    if (!dirty) {
      wake.wait(guard, [this] { return stopping || dirty; });
      continue;
    }
    drawNow(guard);
    // The throttle: records that come meanwhile are drawn together once it has passed.
    wake.wait_for(guard, kRedrawInterval, [this] { return stopping; });
  }
}

void ReportRun::drawNow(std::unique_lock<std::mutex>& guard) {
  const TerminalSize size = terminalSize(kStandardOutput);
  const LiveStyle style{size.columns, size.rows, !noColourAsked(), utf8Locale()};
  const std::vector<std::string> frame = liveFrame(report, style);
  // Cleared before the lock is given up: a record that arrives during the slow write sets it again
  // and so gets drawn later.
  dirty = false;
  guard.unlock();
  // A terminal that cannot be written to shows no view; the final report says why.
  writeToDescriptor(kStandardOutput, redrawFrame(shownRows, frame));
  shownRows = frame.size();
  guard.lock();
}

void ReportRun::stopScreen() {
  if (!screenOn) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    // Set under the lock so that it can't fall between the drawing thread's check and its sleep,
    // which would lose the wake-up and leave join() waiting.
    stopping = true;
  }
  wake.notify_one();
  screen.join();
  screenOn = false;
  std::unique_lock<std::mutex> guard(lock);
  if (dirty) drawNow(guard);  // the last state, whatever the throttle held back
  writeToDescriptor(kStandardOutput, redrawFrame(shownRows, {}));
  shownRows = 0;
}

int ReportRun::finish(int classifyStatus) {
  stopScreen();
  report.finish();
  std::string text;
  switch (options.report) {
    case ReportForm::Text:
      // A report that goes to a file gets no colour codes, even when run from a terminal.
      // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of 1.
      appendTextReport(
          text, report, options.reportOutput.empty() && terminal && !noColourAsked(),
          options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency()));
      break;
    case ReportForm::Json:
      appendJsonReport(text, report);
      break;
    case ReportForm::Html:
      appendHtmlReport(text, report);
      break;
    case ReportForm::None:
      break;
  }
  if (!writeReport(text)) return ReportExit_Trouble;
  // Trouble while classifying outranks the status that the report itself gives.
  return classifyStatus == ReportExit_Trouble ? ReportExit_Trouble : reportExitStatus(report);
}

bool ReportRun::writeReport(const std::string& text) {
  if (options.reportOutput.empty()) {
    out << text;
    out.flush();
    if (out) return true;
    err << "bootrom-classify: write error: " << writeErrorText(out) << "\n";
    return false;
  }
  const std::string& path = options.reportOutput;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // fwrite may leave bytes in the buffer; fflush makes a full disk show here, while errno still
  // tells the cause.
  const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                       std::fflush(file) == 0;
  // Saved at once, as fclose may overwrite errno.
  const int error = errno;
  // The file is closed even after a failed write, but a close error is reported just when the
  // write succeeded, so one failure gives one message.
  if (file && std::fclose(file) != 0 && written) {
    err << "bootrom-classify: cannot write the report to '" << path << "': " << std::strerror(errno)
        << "\n";
    return false;
  }
  if (!written) {
    err << "bootrom-classify: cannot write the report to '" << path << "': " << std::strerror(error)
        << "\n";
    return false;
  }
  err << "bootrom-classify: " << reportFormName(options.report) << " report written to " << path
      << "\n";
  return true;
}

}  // namespace bootrom_classify
