#include "classify_tool.h"

#include <optional>

#include "classify_run.h"
#include "exit_status.h"
#include "input_identities.h"
#include "live_end.h"
#include "messages.h"
#include "options.h"
#include "port_listing.h"
#include "report_exit.h"
#include "report_file_check.h"
#include "report_session.h"
#include "save_file.h"
#include "summary_merge.h"
#include "summary_run.h"

namespace bootrom_classify {

int runClassifyTool(int argc, const char* const argv[], std::FILE* standardInput, std::ostream& out,
                    std::ostream& err, const ToolHooks& hooks) {
  int exitCode = 0;
  const std::optional<Options> options = parseOptions(argc, argv, out, err, exitCode);
  if (!options) return exitCode;
  if (options->listPorts) return listPorts(listSystemSerialPorts, options->format, out, err);
  const InputIdentities inputs(*options, standardInput);
  if (const auto clash = reportFileIsAnInput(*options, inputs)) {
    err << shownMessageLine(*clash);
    return ReportExit_Trouble;
  }
  if (const auto refusal = liveEndRefusal(*options, standardInput)) {
    err << shownMessageLine(*refusal) << "Run '" << kToolName << " --help' for usage.\n";
    return ExitStatus_Trouble;
  }
  SaveFile save(*options, inputs);
  if (save.refusal()) {
    err << *save.refusal();
    return ExitStatus_Trouble;
  }
  if (!save.note().empty()) err << shownMessageLine(save.note());
  if (options->merge) return mergeSummaries(*options, standardInput, out, err);
  if (options->summary != ReportFormat::None) {
    return runSummary(*options, standardInput, out, err, hooks, save);
  }
  if (options->report == ReportFormat::None) {
    return classifyInputs(*options, standardInput, out, err, hooks, save);
  }
  ReportSession report(*options, out, err);
  const int classified =
      classifyInputs(*options, standardInput, out, report.messages(), report.hooks(hooks), save);
  return report.finish(classified);
}

}  // namespace bootrom_classify
