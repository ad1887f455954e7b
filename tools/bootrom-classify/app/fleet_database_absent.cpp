// The --db of a build made without SQLite (the Windows cross-build): refused.
#include "exit_status.h"
#include "fleet_database.h"
#include "messages.h"

namespace bootrom_classify {

int useFleetDatabase(const Options&, std::ostream&, std::ostream& err, const ToolHooks&) {
  err << shownMessageLine("--db: this build of bootrom-classify has no database (SQLite)");
  return ExitStatus_Trouble;
}

}  // namespace bootrom_classify
