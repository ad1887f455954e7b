// The fleet summary of a bootrom-classify run (--summary): each input's records build a
// download report of its own through the tool's hooks (on the threads that classify it,
// piece by piece, as --report does), its sessions are summarised as they end, and when
// the input ends its CaptureSummary joins the FleetSummary; when the run ends the summary
// is written (writeSummary) and gives the exit status.
//
//   SummarySession summary(options, out, err);
//   const int classified = runTheTool(summary.hooks(callerHooks), summary.messages());
//   return summary.finish(classified);
//
// The model of the capture being read lives on the tool's writing thread; the content
// hash is fed on the reading thread and read once the input has ended.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "content_hash.h"
#include "download_report.h"
#include "engine_names.h"
#include "fleet_summary.h"
#include "options.h"
#include "summary_outlet.h"
#include "tool_hooks.h"

namespace bootrom_classify {

class SummarySession : private RecordFollower {
 public:
  SummarySession(const Options& options, std::ostream& out, std::ostream& err);

  // The hooks that feed the summary; `also`'s hooks still run (after the summary's), its
  // follower is replaced by the summary.
  ToolHooks hooks(const ToolHooks& also);
  std::ostream& messages() { return err; }

  // Writes the summary and returns the exit status: 2 when the run had trouble
  // (`classifyStatus` 2) or the summary could not be written, else the summary's own.
  int finish(int classifyStatus);
  // Trouble of the run that reached no input (a folder that cannot be read), already
  // written to standard error: the summary names it.
  void addRunProblem(const std::string& message);
  // What was summarised, for a run that merges it with others (instead of finish()).
  FleetSummary& result() { return fleet; }
  // Memory ran out while `input` was summarised (in the middle of it when it is the capture
  // being read; empty: the run's own): told on standard error, and the summary, cut short,
  // names it and gives exit status 2. `rest` tells that the inputs after it are not read.
  void cutShort(const std::string& input, bool rest);
  // The same for the capture being read (the run's own when none is).
  void cutShortHere();

 private:
  std::unique_ptr<Part> newPart() const override;
  void take(std::unique_ptr<Part> part) override;
  void beginCapture(const std::string& name, bool live);
  void endCapture(const InputTotals& totals);
  void addProblem(const ProblemInfo& problem);

  const Options& options;
  std::ostream& out;
  std::ostream& err;
  const EngineNames engines;  // --engine
  const std::shared_ptr<SummaryOutlet> outlet = std::make_shared<SummaryOutlet>();
  // Of the capture being read; empty between inputs.
  std::optional<CaptureSummary> capture;
  std::optional<DownloadReport> report;
  bool stoppedBefore = false;  // the stop came before the capture was opened
  bool captureIsLive = false;
  std::shared_ptr<ContentHash> hash;      // of the capture being read
  std::shared_ptr<ContentHash> nextHash;  // of the input being opened
  FleetSummary fleet;
  bool trouble = false;  // a capture met twice with other content
};

// Writes `fleet` in the --summary form to standard output or the -o file; returns
// `status`, or 2 when it could not be written.
int writeSummary(const FleetSummary& fleet, const Options& options, std::ostream& out,
                 std::ostream& err, int status);

}  // namespace bootrom_classify
