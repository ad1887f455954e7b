// --db: the fleet kept in an SQLite database. Without --summary the inputs (FILEs, -r
// folders) are added to it: each capture known by its name, size and modification time
// is not read again, one that changed is read and its rows replaced, the same content
// under another name is one capture; each batch of captures is one transaction, so that a
// stop, a full disk or a crash leaves the database as it was before the batch. With
// --summary, the summary of what the database holds is written, in the --summary form.
// A build without SQLite refuses --db with a message.
//
//   if (!options.database.empty()) return useFleetDatabase(options, out, err, hooks);
#pragma once

#include <ostream>

#include "options.h"
#include "tool_hooks.h"

namespace bootrom_classify {

int useFleetDatabase(const Options& options, std::ostream& out, std::ostream& err,
                     const ToolHooks& hooks);

}  // namespace bootrom_classify
