#include "report_session.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "html_report.h"
#include "json_report.h"
#include "junit_report.h"
#include "live_frame.h"
#include "messages.h"
#include "report_destination.h"
#include "report_exit.h"
#include "report_phrases.h"
#include "report_piece.h"
#include "stdout_terminal.h"
#include "text_report.h"
#include "time_limit_note.h"
#include "utc_time.h"

namespace bootrom_classify {

namespace {

// Fits a ReportPiece to the follower's interface. The piece is public so that take() can move it
// out and merge it.
class PieceOfReport : public RecordFollower::Part {
 public:
  explicit PieceOfReport(SessionRenderer render) : piece(std::move(render)) {}
  void add(std::uint64_t line, const TimeStamp* time,
           const zib::telvik::quon::RecordView& record) override {
    piece.add(line, time, record);
  }
  ReportPiece piece;
};

}  // namespace

ReportSession::ReportSession(const Options& options, std::ostream& out, std::ostream& err)
    : options(options),
      out(out),
      err(err),
      terminal(showsOnTerminal(out)),
      textColour(colourWanted(options.colour, options.reportOutput.empty() && terminal)),
      lines(options.lines, options.maxLine),
      outlet(outletOf(options.report, textColour)),
      report(outlet),
      reserve(new char[kReserve]),
      screen(
          lock, [this] { return frame(); },
          // The frame before the first session counts the seconds since the last byte.
          [this] { return report.sessions().empty() && read.lastByte.has_value(); }),
      ending(options, lock,
             {[this] { return report.records(); },
              [this](bool settled) { return report.downloadOver(settled); },
              [this] { return report.inputs().empty(); }}),
      messageBuffer([this](std::string_view text) { screen.message(text, this->err); }),
      messageStream(&messageBuffer) {}

std::shared_ptr<SessionOutlet> ReportSession::outletOf(ReportFormat form, bool colour) {
  switch (form) {
    case ReportFormat::Text:
      return textSessionOutlet(colour);
    case ReportFormat::Json:
      return jsonSessionOutlet();
    case ReportFormat::Html:
      return htmlSessionOutlet();
    case ReportFormat::Junit:
      // Called on the report's thread as a session ends, when `report` has its input.
      return junitSessionOutlet(
          [this](std::size_t input) -> const std::string& { return report.inputs()[input]; },
          junitLines());
    case ReportFormat::Csv:  // refused with --report
    case ReportFormat::None:
      break;
  }
  return nullptr;
}

junit::SessionLines ReportSession::junitLines() {
  return [this](std::size_t input, std::uint64_t from, std::uint64_t to,
                const junit::LineSink& line) { return lines.read(input, from, to, line); };
}

SessionRenderer ReportSession::renderer() const {
  return outlet ? outlet->anywhere() : SessionRenderer();
}

// Covers a run that ends without finish(): drawing has to stop while the model it reads still
// exists.
ReportSession::~ReportSession() { screen.stop(); }

// The callbacks returned keep `this`, so the session must outlive them. Each also owns a copy of
// the caller's callback, skipped when empty.
ToolHooks ReportSession::hooks(const ToolHooks& also) {
  ToolHooks hooks = also;
  hooks.onInput = [this, next = also.onInput](const InputInfo& input) {
    beginInput(input.name, input.live);
    if (next) next(input);
  };
  hooks.onProblem = [this, next = also.onProblem](const ProblemInfo& problem) {
    addProblem(problem);
    if (next) next(problem);
  };
  hooks.onProgress = [this, next = also.onProgress](const InputProgress& batch) {
    addProgress(batch);
    if (next) next(batch);
  };
  hooks.onGap = [this, next = also.onGap](const InputGap& gap) {
    addGap(gap);
    if (next) next(gap);
  };
  hooks.follower = this;
  return hooks;
}

void ReportSession::addProblem(const ProblemInfo& problem) {
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (shared()) guard.lock();
  // Classifying ran out of memory: what came after is not read.
  if (problem.outOfMemory) {
    reserve.reset();
    report.markIncomplete();
  }
  ReportProblem kept{std::nullopt, problem.line, std::string(problem.message)};
  if (!problem.input.empty()) {
    // An input that could not be opened is named in the report all the same.
    const std::vector<std::string>& inputs = report.inputs();
    if (inputs.empty() || inputs.back() != problem.input) {
      report.beginInput(std::string(problem.input));
      inputBegunByProblem = true;
    }
    kept.input = report.inputs().size() - 1;
  }
  report.addProblem(std::move(kept));
  changed();
}

void ReportSession::beginInput(const std::string& name, bool live) {
  if (live && terminal) screen.start();
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (shared()) guard.lock();
  // A problem met while the input was opened has named it already.
  const bool named = inputBegunByProblem && report.inputs().back() == name;
  inputBegunByProblem = false;
  if (!named) report.beginInput(name);
  lines.addInput(report.inputs().size() - 1, name, !live);
  read = {};
  changed();
}

void ReportSession::addProgress(const InputProgress& batch) {
  if (!screen.on()) return;  // only the live view shows it
  std::lock_guard<std::mutex> guard(lock);
  read += batch;
  // Once a session exists, progress is still summed but asks for no redraw.
  if (report.sessions().empty()) changed();
}

// On the writing thread, after the records read before the gap (a live input has one job).
void ReportSession::addGap(const InputGap& gap) {
  if (!report.complete()) return;  // after memory ran out, the report ends where it did
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (shared()) guard.lock();
  if (gap.over) {
    report.addAbsence(gap.line,
                      {utcTimeText(gap.went), utcTimeText(gap.until), gap.seconds, gap.back, {}});
  } else {
    report.beginAbsence(gap.line);
  }
  changed();
}

std::unique_ptr<RecordFollower::Part> ReportSession::newPart() const {
  return std::make_unique<PieceOfReport>(renderer());
}

void ReportSession::take(std::unique_ptr<Part> part) {
  if (!report.complete()) return;  // after memory ran out, the report ends where it did
  ReportPiece& piece = static_cast<PieceOfReport&>(*part).piece;
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  // With no other thread reading the model, only this one touches it: no lock on the
  // fast path.
  if (shared()) guard.lock();
  try {
    report.add(std::move(piece));
  } catch (const std::bad_alloc&) {
    // Every entry of the model is whole (see DownloadReport): what was added before stays.
    const std::string input = report.inputs().empty() ? "" : report.inputs().back();
    outOfMemory(input, "while the report was built");
  }
  changed();
}

void ReportSession::changed() {
  if (screen.on()) screen.changed();
}

std::vector<std::string> ReportSession::frame() const {
  const TerminalSize size = terminalSize(kStandardOutput);
  // Colour is asked for as on a terminal, because the screen starts only on one. textColour may
  // differ: with the report sent to a file it is worked out for a non-terminal.
  const LiveStyle style{size.columns, size.rows, colourWanted(options.colour, true), utf8Locale(),
                        terminalColumns};
  return liveFrame(report, style, read, InputProgress::Clock::now());
}

// Once the report is marked incomplete, take() and addGap() return at once and finish() gives
// ReportExit_Trouble.
void ReportSession::outOfMemory(const std::string& input, const char* where) {
  reserve.reset();  // room for the message and the report's last write
  report.markIncomplete();
  const std::string name = input.empty() ? kToolName : input;
  const std::string text =
      name + ": out of memory " + where + "; the report holds what came before";
  messageStream << messageLine(text);
  const std::vector<std::string>& inputs = report.inputs();
  std::optional<std::size_t> index;
  // The problem is tied to the last input, index 2 of three; without an input name it belongs to
  // the run as a whole.
  if (!input.empty() && !inputs.empty()) index = inputs.size() - 1;
  report.addProblem({index, 0, text});
}

bool ReportSession::writeForm(ReportDestination& destination, int status) {
  const auto write = [&destination](std::string_view text) { destination.put(text); };
  const unsigned threads = threadsOf(options);
  const bool onTerminal = options.reportOutput.empty() && terminal;
  switch (options.report) {
    case ReportFormat::Text:
      return writeTextReport(report, textColour, threads, write, onTerminal);
    case ReportFormat::Json:
      return writeJsonReport(report, threads, status, write);
    case ReportFormat::Html:
      return writeHtmlReport(report, threads, write);
    case ReportFormat::Junit:
      return writeJunitReport(report, junitLines(), write);
    case ReportFormat::Csv:  // refused with --report
    case ReportFormat::None:
      break;
  }
  return true;
}

int ReportSession::finish(int classifyStatus) {
  messageBuffer.finishLine();
  ending.stop();
  if (ending.timeLimit()) {
    TimeLimitEnd end = *ending.timeLimit();
    // A closing line read after the limit passed, before the reading stopped, counts too.
    end.verdictReached = end.verdictReached || report.downloadOver(false);
    report.markTimeLimit(std::move(end));
    messageStream << messageLine(*timeLimitMessage(report));
    messageBuffer.finishLine();
  }
  screen.stop();
  try {
    report.finish();
  } catch (const std::bad_alloc&) {
    const std::string input = report.inputs().empty() ? "" : report.inputs().back();
    outOfMemory(input, "while its last session was ended");
  }
  messageBuffer.finishLine();
  ReportDestination destination(options.reportOutput, out, err);
  const int status = classifyStatus == ReportExit_Trouble || !report.complete()
                         ? ReportExit_Trouble
                         : reportExitStatus(report);
  const bool whole = writeForm(destination, status);
  if (!whole) {
    reserve.reset();
    err << messageLine("out of memory while the report was written; it is cut short there");
  }
  std::string verdict;
  try {
    verdict = printable(verdictLine(report));
    if (const auto note = timeLimitShortNote(report)) verdict += " (" + printable(*note) + ")";
  } catch (const std::bad_alloc&) {
    verdict = "not known (out of memory)";
  }
  if (!destination.close(reportFormatName(options.report), verdict) || !whole) {
    return ReportExit_Trouble;
  }
  return status;
}

}  // namespace bootrom_classify
