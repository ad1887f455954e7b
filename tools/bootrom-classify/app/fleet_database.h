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

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "tool_hooks.h"

namespace bootrom_classify {

int useFleetDatabase(const Options& options, std::ostream& out, std::ostream& err,
                     const ToolHooks& hooks);

// The same ingest spread over machines (bootrom.fleet --db): the database says which of the
// inputs need reading; each part of those is ingested into a database of its own on a
// worker; one writer takes the parts in, in their order, and the database is the one the
// ingest of all the inputs would have made.
//
//   FleetPlan plan = planFleetIngest(options.database, options.inputs, options.recursive);
//   ...on a worker: ingestFleetPart(partFile, somePaths, folder, err) ...
//   FleetWriter writer(options.database);
//   writer.absorb(partFile, part.unreadable, part.messages); ...; status = writer.finish(err);
struct FleetPlan {
  std::vector<std::string> toRead;  // the inputs' paths, in input order
  std::uint64_t unchanged = 0;      // known by name, size and modification time
  std::string messages;             // of the folders that could not be read
  bool ok = true;
};
FleetPlan planFleetIngest(const std::string& database, const std::vector<std::string>& files,
                          const std::vector<std::string>& folders);

struct FleetPartRun {
  std::string messages;
  std::uint64_t unreadable = 0;
  bool ok = true;
};
// `paths` ingested into the new database `part`, relative ones opened in `folder` (empty:
// here), named as given, on one thread.
FleetPartRun ingestFleetPart(const std::string& part, const std::vector<std::string>& paths,
                             const std::string& folder);

class FleetWriter {
 public:
  explicit FleetWriter(std::string database, std::uint64_t unchanged);  // throws StoreError
  ~FleetWriter();
  // Takes in one part; its run's messages come first, then what taking it in tells.
  void absorb(const std::string& part, const FleetPartRun& run, std::ostream& err);
  // The indexes, the counts; the exit status of the whole ingest.
  int finish(std::ostream& err);
  const std::string& database() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace bootrom_classify
