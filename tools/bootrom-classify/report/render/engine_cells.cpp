#include "engine_cells.h"

#include "enum_names.h"
#include "report_phrases.h"
#include "utc_time.h"

namespace bootrom_classify {

std::string engineTitle(const FleetSummary& fleet) {
  const std::uint64_t unknown = capturesOfNoEngine(fleet);
  std::string title = "Engines, worst first";
  if (unknown > 0) {
    title += " (" + std::to_string(unknown) + (unknown == 1 ? " capture" : " captures") +
             " of no known engine)";
  }
  return title;
}

std::vector<std::string> engineHeadings() {
  return {"ENGINE", "LATEST", "LATEST SESSION BEGAN", "VISITS", "FAILING", "FILES THAT FAILED"};
}

const char* latestText(const EngineRow& row) {
  return row.latest ? verdictName(*row.latest) : "no session";
}

std::vector<std::string> engineCells(const EngineRow& row) {
  std::string failed;
  for (const auto& [path, n] : row.failedFiles) {
    if (!failed.empty()) failed += ", ";
    failed += printable(path) + " (" + std::to_string(n) + ")";
  }
  // No dated session chose it: the last capture by name did.
  const std::string began = row.latestStartMs ? utcMillisText(*row.latestStartMs) : "- (not dated)";
  return {printable(row.engine),
          latestText(row),
          began,
          std::to_string(row.visits),
          std::to_string(row.failingVisits),
          failed.empty() ? "-" : failed};
}

}  // namespace bootrom_classify
