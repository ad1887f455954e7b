#include "summary_session.h"

#include <string>
#include <utility>

#include "messages.h"
#include "quoted_name.h"
#include "report_destination.h"
#include "report_exit.h"
#include "report_piece.h"
#include "stdout_terminal.h"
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

}  // namespace

SummarySession::SummarySession(const Options& options, std::ostream& out, std::ostream& err)
    : options(options), out(out), err(err) {}

ToolHooks SummarySession::hooks(const ToolHooks& also) {
  ToolHooks hooks = also;
  hooks.onInput = [this, next = also.onInput](const InputInfo& input) {
    beginCapture(input.name);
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

void SummarySession::beginCapture(const std::string& name) {
  capture.emplace();
  capture->name = wellFormedUtf8(name);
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
  if (capture && !problem.input.empty() && capture->name == wellFormedUtf8(problem.input)) {
    capture->problems.push_back(message);
  } else {
    // Not opened, or the run's own trouble (a folder that cannot be read).
    fleet.addUnreadable({wellFormedUtf8(problem.input), message});
  }
}

void SummarySession::addRunProblem(const std::string& message) {
  fleet.addUnreadable({"", wellFormedUtf8(message)});
}

std::unique_ptr<RecordFollower::Part> SummarySession::newPart() const {
  return std::make_unique<PieceOfSummary>(outlet->anywhere());
}

void SummarySession::take(std::unique_ptr<Part> part) {
  if (report) report->add(std::move(static_cast<PieceOfSummary&>(*part).piece));
}

int SummarySession::finish(int classifyStatus) {
  const int status = classifyStatus == ReportExit_Trouble || trouble ? ReportExit_Trouble
                                                                     : summaryExitStatus(fleet);
  return writeSummary(fleet, options, out, err, status);
}

int writeSummary(const FleetSummary& fleet, const Options& options, std::ostream& out,
                 std::ostream& err, int status) {
  ReportDestination destination(options.reportOutput, out, err);
  const auto write = [&destination](std::string_view text) { destination.put(text); };
  switch (options.summary) {
    case ReportFormat::Text: {
      const bool onTerminal = options.reportOutput.empty() && showsOnTerminal(out);
      write(summaryText(fleet, colourWanted(options.colour, onTerminal)));
      break;
    }
    case ReportFormat::Json:
      writeSummaryJson(fleet, write);
      break;
    case ReportFormat::Html:
      write(summaryHtml(fleet));
      break;
    case ReportFormat::Junit:  // refused with --summary
    case ReportFormat::None:
      break;
  }
  if (!destination.close(reportFormatName(options.summary), summaryHeadline(fleet), "summary")) {
    return ReportExit_Trouble;
  }
  return status;
}

}  // namespace bootrom_classify
