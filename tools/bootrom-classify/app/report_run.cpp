#include "report_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "descriptor_output.h"
#include "html_report.h"
#include "json_report.h"
#include "live_frame.h"
#include "report_exit.h"
#include "report_phrases.h"
#include "report_piece.h"
#include "stdout_terminal.h"
#include "text_report.h"

namespace bootrom_classify {

namespace {

constexpr int kStandardOutput = 1;

// Where the report goes, piece by piece: standard output, or the file `path` when one is
// given. After the first failure nothing more is written; close() says what happened.
class ReportDestination {
 public:
  ReportDestination(const std::string& path, std::ostream& out, std::ostream& err)
      : path(path), out(out), err(err) {
    if (path.empty()) return;
    file = std::fopen(path.c_str(), "wb");
    if (!file) error = errno;
  }
  ~ReportDestination() {
    if (file) std::fclose(file);
  }
  ReportDestination(const ReportDestination&) = delete;
  ReportDestination& operator=(const ReportDestination&) = delete;

  void put(std::string_view text) {
    if (failed() || text.empty()) return;
    if (!file) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      error = errno;
    }
  }

  // False, with a message, when the report could not be written whole. A report written
  // to a file is named with `verdict`, so that the terminal still shows the answer.
  bool close(const char* form, const std::string& verdict) {
    if (path.empty()) {
      out.flush();
      if (out) return true;
      err << "bootrom-classify: write error: " << writeErrorText(out) << "\n";
      return false;
    }
    if (file) {
      if (!failed() && std::fflush(file) != 0) error = errno;
      if (std::fclose(file) != 0 && !failed()) error = errno;
      file = nullptr;
    }
    if (failed()) {
      err << "bootrom-classify: cannot write the report to '" << path
          << "': " << std::strerror(error) << "\n";
      return false;
    }
    err << "bootrom-classify: " << form << " report written to " << path << "; verdict: " << verdict
        << "\n";
    return true;
  }

 private:
  bool failed() const { return error != 0 || (path.empty() && !out); }

  const std::string& path;
  std::ostream& out;
  std::ostream& err;
  std::FILE* file = nullptr;
  int error = 0;
};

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

ReportRun::ReportRun(const Options& options, std::ostream& out, std::ostream& err)
    : options(options),
      out(out),
      err(err),
      terminal(showsOnTerminal(out)),
      textColour(colourWanted(options.colour, options.reportOutput.empty() && terminal)),
      outlet(outletOf(options.report, textColour)),
      report(outlet),
      reserve(new char[kReserve]),
      messageBuffer([this](std::string_view text) { message(text); }),
      messageStream(&messageBuffer) {}

std::shared_ptr<SessionOutlet> ReportRun::outletOf(ReportForm form, bool colour) {
  switch (form) {
    case ReportForm::Text:
      return textSessionOutlet(colour);
    case ReportForm::Json:
      return jsonSessionOutlet();
    case ReportForm::Html:
      return htmlSessionOutlet();
    case ReportForm::None:
      break;
  }
  return nullptr;
}

SessionRenderer ReportRun::renderer() const {
  return outlet ? outlet->anywhere() : SessionRenderer();
}

ReportRun::~ReportRun() { stopScreen(); }

ToolHooks ReportRun::hooks(const ToolHooks& also) {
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
  hooks.follower = this;
  return hooks;
}

void ReportRun::addProblem(const ProblemInfo& problem) {
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (screenOn) guard.lock();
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
  if (screenOn) changed();
}

void ReportRun::beginInput(const std::string& name, bool live) {
  if (live && terminal) startScreen();
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  if (screenOn) guard.lock();
  // A problem met while the input was opened has named it already.
  const bool named = inputBegunByProblem && report.inputs().back() == name;
  inputBegunByProblem = false;
  if (!named) report.beginInput(name);
  read = {};
  if (screenOn) changed();
}

void ReportRun::addProgress(const InputProgress& batch) {
  if (!screenOn) return;  // only the live view shows it
  std::lock_guard<std::mutex> guard(lock);
  read += batch;
  if (report.sessions().empty()) changed();
}

std::unique_ptr<RecordFollower::Part> ReportRun::newPart() const {
  return std::make_unique<PieceOfReport>(renderer());
}

void ReportRun::take(std::unique_ptr<Part> part) {
  if (!report.complete()) return;  // after memory ran out, the report ends where it did
  ReportPiece& piece = static_cast<PieceOfReport&>(*part).piece;
  std::unique_lock<std::mutex> guard(lock, std::defer_lock);
  // Without a live view only this thread touches the model: no lock on the fast path.
  if (screenOn) guard.lock();
  try {
    report.add(std::move(piece));
  } catch (const std::bad_alloc&) {
    // Every entry of the model is whole (see DownloadReport): what was added before stays.
    const std::string input = report.inputs().empty() ? "" : report.inputs().back();
    outOfMemory(input, "while the report was built");
  }
  if (screenOn) changed();
}

void ReportRun::outOfMemory(const std::string& input, const char* where) {
  reserve.reset();  // room for the message and the report's last write
  report.markIncomplete();
  const std::string name = input.empty() ? "bootrom-classify" : input;
  const std::string text =
      name + ": out of memory " + where + "; the report holds what came before";
  messageStream << "bootrom-classify: " << text << "\n";
  const std::vector<std::string>& inputs = report.inputs();
  std::optional<std::size_t> index;
  if (!input.empty() && !inputs.empty()) index = inputs.size() - 1;
  report.addProblem({index, 0, text});
}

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
      const auto woken = [this] { return stopping || dirty; };
      // The frame before the first session counts the seconds since the last byte.
      if (!report.sessions().empty() || !read.lastByte) {
        wake.wait(guard, woken);
      } else if (!wake.wait_for(guard, kWaitingRedraw, woken)) {
        dirty = true;
      }
      continue;
    }
    drawNow(guard);
    // The throttle: records that come meanwhile are drawn together once it has passed.
    wake.wait_for(guard, kRedrawInterval, [this] { return stopping; });
  }
}

void ReportRun::drawNow(std::unique_lock<std::mutex>& guard) {
  const TerminalSize size = terminalSize(kStandardOutput);
  const LiveStyle style{size.columns, size.rows, colourWanted(options.colour, true), utf8Locale(),
                        terminalColumns};
  const std::vector<std::string> frame =
      liveFrame(report, style, read, InputProgress::Clock::now());
  dirty = false;
  guard.unlock();
  {
    std::lock_guard<std::mutex> onTerminal(terminalLock);
    // A terminal that cannot be written to shows no view; the final report says why.
    writeToDescriptor(kStandardOutput, redrawFrame(shownRows, frame));
    shownRows = frame.size();
  }
  guard.lock();
}

void ReportRun::message(std::string_view text) {
  {
    std::lock_guard<std::mutex> onTerminal(terminalLock);
    if (shownRows > 0) {
      writeToDescriptor(kStandardOutput, redrawFrame(shownRows, {}));
      shownRows = 0;
    }
    err.write(text.data(), static_cast<std::streamsize>(text.size()));
    err.flush();
  }
  if (!screenOn) return;
  std::lock_guard<std::mutex> guard(lock);
  changed();  // the frame again, below the message
}

void ReportRun::LineBuffer::finishLine() {
  if (pending.empty()) return;
  pending += '\n';
  deliverLines();
}

int ReportRun::LineBuffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  pending += traits_type::to_char_type(c);
  if (c == '\n') deliverLines();
  return c;
}

std::streamsize ReportRun::LineBuffer::xsputn(const char* text, std::streamsize size) {
  pending.append(text, static_cast<std::size_t>(size));
  deliverLines();
  return size;
}

void ReportRun::LineBuffer::deliverLines() {
  const std::size_t end = pending.rfind('\n');
  if (end == std::string::npos) return;
  deliver(std::string_view(pending).substr(0, end + 1));
  pending.erase(0, end + 1);
}

void ReportRun::stopScreen() {
  if (!screenOn) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  wake.notify_one();
  screen.join();
  screenOn = false;
  {
    std::unique_lock<std::mutex> guard(lock);
    if (dirty) drawNow(guard);  // the last state, whatever the throttle held back
  }
  std::lock_guard<std::mutex> onTerminal(terminalLock);
  writeToDescriptor(kStandardOutput, redrawFrame(shownRows, {}));
  shownRows = 0;
}

int ReportRun::finish(int classifyStatus) {
  messageBuffer.finishLine();
  stopScreen();
  try {
    report.finish();
  } catch (const std::bad_alloc&) {
    const std::string input = report.inputs().empty() ? "" : report.inputs().back();
    outOfMemory(input, "while its last session was ended");
  }
  messageBuffer.finishLine();
  ReportDestination destination(options.reportOutput, out, err);
  const auto write = [&destination](std::string_view text) { destination.put(text); };
  const unsigned threads = threadsOf(options);
  const int status = classifyStatus == ReportExit_Trouble || !report.complete()
                         ? ReportExit_Trouble
                         : reportExitStatus(report);
  const bool onTerminal = options.reportOutput.empty() && terminal;
  bool whole = true;
  switch (options.report) {
    case ReportForm::Text:
      whole = writeTextReport(report, textColour, threads, write, onTerminal);
      break;
    case ReportForm::Json:
      whole = writeJsonReport(report, threads, status, write);
      break;
    case ReportForm::Html:
      whole = writeHtmlReport(report, threads, write);
      break;
    case ReportForm::None:
      break;
  }
  if (!whole) {
    reserve.reset();
    err << "bootrom-classify: out of memory while the report was written; it is cut short "
           "there\n";
  }
  std::string verdict;
  try {
    verdict = printable(verdictLine(report));
  } catch (const std::bad_alloc&) {
    verdict = "not known (out of memory)";
  }
  if (!destination.close(reportFormName(options.report), verdict) || !whole) {
    return ReportExit_Trouble;
  }
  return status;
}

}  // namespace bootrom_classify
