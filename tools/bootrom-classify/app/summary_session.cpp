#include "summary_session.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "file_names.h"
#include "messages.h"
#include "quoted_name.h"
#include "report_destination.h"
#include "report_exit.h"
#include "report_piece.h"
#include "stdout_terminal.h"
#include "stop_signal.h"
#include "summary_csv.h"
#include "summary_html.h"
#include "summary_json_writer.h"
#include "summary_phrases.h"
#include "summary_text.h"

namespace bootrom_classify {

namespace {

class PieceOfSummary : public RecordFollower::Part {
 public:
  explicit PieceOfSummary(SessionRenderer render) : piece(std::move(render)) {}
  void add(std::uint64_t line, const TimeStamp* time,
           const zib::telvik::quon::RecordView& record) override {
    piece.add(line, time, record);
  }
  ReportPiece piece;
};

// Whether a file that a stop came upon was read to its end all the same: its bytes read are
// its size.
bool readWhole(const CaptureSummary& capture) {
  FileStatus status{};
  return statusOfName(capture.name, status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<std::uint64_t>(status.st_size) == capture.content.bytes;
}

}  // namespace

SummarySession::SummarySession(const Options& options, std::ostream& out, std::ostream& err)
    : options(options), out(out), err(err), engines(options.engine) {
  if (periodChosen(options)) fleet.choosePeriod(periodOf(options));
}

ToolHooks SummarySession::hooks(const ToolHooks& also) {
  ToolHooks hooks = also;
  hooks.onInput = [this, next = also.onInput](const InputInfo& input) {
    beginCapture(input.name, input.live);
    if (next) next(input);
  };
  hooks.onProblem = [this, next = also.onProblem](const ProblemInfo& problem) {
    addProblem(problem);
    if (next) next(problem);
  };
  hooks.onInputEnd = [this, next = also.onInputEnd](const InputTotals& totals) {
    endCapture(totals);
    if (next) next(totals);
  };
  hooks.tapEach = [this]() -> ByteTap {
    nextHash = std::make_shared<ContentHash>();
    return [hash = nextHash](const char* bytes, std::size_t size) { hash->add(bytes, size); };
  };
  hooks.follower = this;
  return hooks;
}

void SummarySession::beginCapture(const std::string& name, bool live) {
  capture.emplace();
  capture->name = name;
  capture->engine = engines.of(name);
  capture->keepSessionRows = !options.database.empty() || periodChosen(options);
  stoppedBefore = stopRequested();
  captureIsLive = live;
  hash = std::move(nextHash);
  outlet->into(&*capture);
  report.emplace(outlet);
  report->beginInput(name);
}

void SummarySession::endCapture(const InputTotals& totals) {
  if (!capture) return;
  report->finish();
  capture->addOutside(report->strayEvents(), report->unlistedStrayEvents());
  capture->lines = totals.lines;
  capture->records = totals.records;
  if (hash) capture->content = hash->id();
  outlet->into(nullptr);
  report.reset();
  // A stop ends a live input as its end would; a file it leaves unread, or read in part.
  if (stoppedBefore) {
    fleet.cutShort(kCutByStop);
    fleet.addNotRead(capture->name);
    capture.reset();
    return;
  }
  if (!captureIsLive && stopRequested() && !readWhole(*capture)) {
    fleet.cutShort(kCutByStop);
    const std::string message = quotedName(capture->name) + " was read only in part: " + kCutByStop;
    err << shownMessageLine(message);
    capture->problems.push_back(wellFormedUtf8(message));
  }
  // --engine-is: another engine's capture is no part of the summary.
  if (options.engineIs && capture->engine != *options.engineIs) {
    capture.reset();
    return;
  }
  if (fleet.period()) {
    PeriodCounts left;
    std::optional<CaptureSummary> share = periodShare(*capture, *fleet.period(), left);
    fleet.leftOutOfPeriod(left);
    capture = std::move(share);
    if (!capture) return;
  }
  const std::string name = capture->name;
  if (const CaptureSummary* other = fleet.add(std::move(*capture))) {
    (void)other;
    err << shownMessageLine(quotedName(name) +
                            " was read twice with different content; only the first is summarised");
    trouble = true;
  }
  capture.reset();
}

void SummarySession::addProblem(const ProblemInfo& problem) {
  const std::string message = wellFormedUtf8(problem.message);
  if (problem.outOfMemory) fleet.cutShort(kCutByMemory);
  if (capture && !problem.input.empty() && capture->name == problem.input) {
    capture->problems.push_back(message);
  } else if (stopRequested() && !problem.input.empty()) {
    // Opened after the stop, or not at all: not read, whatever opening it said.
    fleet.cutShort(kCutByStop);
    fleet.addNotRead(std::string(problem.input));
  } else {
    // Not opened, or the run's own trouble (a folder that cannot be read).
    fleet.addUnreadable({std::string(problem.input), message});
  }
}

void SummarySession::cutShort(const std::string& input, bool rest) {
  const std::string message = (input.empty() ? std::string(kToolName) : input) +
                              ": out of memory while the summary was made; " +
                              (input.empty() ? "" : "this input ") +
                              (rest ? "and the inputs after it are" : "is") + " not summarised";
  err << shownMessageLine(message);
  trouble = true;
  fleet.cutShort(kCutByMemory);
  if (!input.empty()) fleet.addNotRead(input);
}

void SummarySession::cutShortHere() {
  const std::string input = capture ? capture->name : "";
  // What was read of it goes, with the memory it held.
  report.reset();
  capture.reset();
  outlet->into(nullptr);
  cutShort(input, true);
}

void SummarySession::addRunProblem(const std::string& message) {
  fleet.addUnreadable({"", wellFormedUtf8(message)});
}

std::unique_ptr<RecordFollower::Part> SummarySession::newPart() const {
  return std::make_unique<PieceOfSummary>(outlet->anywhere());
}

void SummarySession::take(std::unique_ptr<Part> part) {
  // The cast relies on newPart making nothing but PieceOfSummary. A part that comes while no
  // report is open is dropped.
  if (report) report->add(std::move(static_cast<PieceOfSummary&>(*part).piece));
}

int SummarySession::finish(int classifyStatus) {
  if (!fleet.complete()) {
    std::string message = "the summary is incomplete: " + cutShortReasons(fleet);
    if (const std::size_t unread = fleet.notRead().size()) {
      message += "; " + std::to_string(unread) + (unread == 1 ? " input" : " inputs") + " not read";
    }
    err << shownMessageLine(message);
  }
  const int status = classifyStatus == ReportExit_Trouble || trouble ? ReportExit_Trouble
                                                                     : summaryExitStatus(fleet);
  return writeSummary(fleet, options, out, err, status);
}

int writeSummary(const FleetSummary& fleet, const Options& options, std::ostream& out,
                 std::ostream& err, int status) {
  // A choice that left nothing says so, so that "no capture was read" is not taken for a
  // failure to read.
  if (fleet.captures().empty() && fleet.damaged().empty()) {
    if (options.engineIs) {
      err << shownMessageLine("no capture of the engine " + quotedName(*options.engineIs) +
                              " is in the summary");
    } else if (fleet.period() &&
               fleet.periodLeftOut().undated + fleet.periodLeftOut().outside > 0) {
      err << shownMessageLine("no session began in the period (--since, --until)");
    }
  }
  // Made whole before anything is written, so that memory running out leaves no summary
  // half-written (and the -o file untouched); kept in the pieces it is made of, so that
  // it is never copied.
  std::vector<std::string> pieces;
  std::string headline;
  try {
    const auto append = [&pieces](std::string_view piece) { pieces.emplace_back(piece); };
    std::optional<Baseline> compared;
    // With --since/--until the days of that period are set beside the baseline (the options
    // made sure that both are whole days and that the period holds the baseline).
    if (options.baseline) {
      compared = compareWithBaseline(
          fleet, *options.baseline,
          periodChosen(options) ? std::optional<Period>(periodOf(options).span()) : std::nullopt);
    }
    const Baseline* baseline = compared ? &*compared : nullptr;
    switch (options.summary) {
      case ReportFormat::Text: {
        const bool onTerminal = options.reportOutput.empty() && showsOnTerminal(out);
        pieces.push_back(summaryText(fleet, colourWanted(options.colour, onTerminal), baseline));
        break;
      }
      case ReportFormat::Json:
        writeSummaryJson(fleet, append, baseline);
        break;
      case ReportFormat::Html:
        pieces.push_back(summaryHtml(fleet, baseline));
        break;
      case ReportFormat::Csv:
        pieces.push_back(summaryCsv(fleet, *options.table, baseline));
        break;
      case ReportFormat::Junit:  // refused with --summary
      case ReportFormat::None:
        break;
    }
    headline = summaryHeadline(fleet);
  } catch (const std::bad_alloc&) {
    std::vector<std::string>().swap(pieces);
    err << messageLine("out of memory while the summary was written; nothing is written");
    return ReportExit_Trouble;
  }
  ReportDestination destination(options.reportOutput, out, err);
  for (const std::string& piece : pieces) destination.put(piece);
  if (!destination.close(reportFormatName(options.summary), headline, "summary")) {
    return ReportExit_Trouble;
  }
  return status;
}

}  // namespace bootrom_classify
