#include "fleet_database.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "classify_run.h"
#include "engine_choice.h"
#include "engine_names.h"
#include "exit_status.h"
#include "file_names.h"
#include "fleet_store.h"
#include "input_opening.h"
#include "messages.h"
#include "quoted_name.h"
#include "sha256.h"
#include "stop_signal.h"
#include "summary_json.h"
#include "summary_json_writer.h"
#include "summary_run.h"
#include "summary_session.h"

namespace bootrom_classify {

namespace {

// Captures read and written in one transaction: a stop or a failure loses at most these.
constexpr std::size_t kBatchCaptures = 512;

struct IngestCounts {
  std::uint64_t added = 0;
  std::uint64_t replaced = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t otherName = 0;
  std::uint64_t damaged = 0;
  std::uint64_t unreadable = 0;
};

// What the file system says of an input now; empty when it cannot say.
std::optional<CaptureFacts> statOf(const Input& input) {
  std::error_code error;
  const std::filesystem::path path(input.path);
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  CaptureFacts facts;
  facts.size = size;
  facts.mtimeNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return facts;
}

bool digestOf(const Input& input, CaptureFacts& facts) {
  std::FILE* file = openFile(input.path, "rb");
  if (file == nullptr) return false;
  Sha256 sha;
  std::vector<char> buffer(1 << 16);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) sha.add(buffer.data(), n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  facts.sha256 = sha.hex();
  return !failed;
}

// The database file and its journal are not captures, even below a -r folder.
bool isTheDatabase(const Input& input, const std::string& database) {
  std::error_code error;
  for (const std::string& file : {database, database + "-journal", database + "-wal"}) {
    if (std::filesystem::equivalent(file, input.path, error) && !error) return true;
  }
  return false;
}

const CaptureSummary* summaryOf(const FleetSummary& part, const std::string& name) {
  for (const auto* captures : {&part.captures(), &part.damaged()}) {
    const auto found = captures->find(name);
    if (found != captures->end()) return &found->second;
  }
  return nullptr;
}

class Ingest {
 public:
  Ingest(const Options& options, std::ostream& err, const ToolHooks& hooks)
      : options(options),
        err(err),
        hooks(hooks),
        engines(options.engine),
        store(options.database, FleetStore::Mode::Ingest) {}

  // Adds the inputs batch by batch; false when one had trouble.
  bool run(const std::vector<Input>& inputs) {
    for (std::size_t first = 0; first < inputs.size() && !stopRequested();
         first += kBatchCaptures) {
      const std::size_t end = std::min(inputs.size(), first + kBatchCaptures);
      if (!write(sort(std::vector<Input>(inputs.begin() + static_cast<std::ptrdiff_t>(first),
                                         inputs.begin() + static_cast<std::ptrdiff_t>(end))))) {
        return false;
      }
    }
    return !stopRequested();
  }

  const IngestCounts& counts() const { return done; }

 private:
  struct Pending {
    std::vector<Input> toRead;
    std::map<std::string, CaptureFacts> factsOf;  // by name, of what is read, named or touched
    std::vector<std::string> touched;             // same content, another modification time
    std::vector<std::string> named;               // content held under another name
    std::map<std::string, bool> known;            // of what is read: its name was here
    std::vector<std::string> all;                 // every name of the batch
  };

  // What one input of a batch is, as far as the file system and the database tell.
  struct Seen {
    std::optional<CaptureFacts> facts;  // with its digest once hashed
    std::optional<CaptureFacts> known;
    bool hashed = false;
  };

  // Decides what each input needs: nothing when its name, size and time are known, else
  // by its content, whose digests are taken on the run's threads at once.
  Pending sort(const std::vector<Input>& batch) {
    std::vector<Input> inputs;
    for (const Input& input : batch) {
      if (!isTheDatabase(input, options.database)) inputs.push_back(input);
    }
    Pending pending;
    std::vector<Seen> seen(inputs.size());
    std::vector<std::size_t> toHash;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      seen[i].facts = statOf(inputs[i]);
      seen[i].known = store.known(inputs[i].name);
      pending.all.push_back(inputs[i].name);
      const auto& [facts, known, hashed] = seen[i];
      if (facts && known && known->size == facts->size && known->mtimeNs == facts->mtimeNs) {
        ++done.unchanged;
      } else if (facts) {
        toHash.push_back(i);
      } else {
        pending.toRead.push_back(inputs[i]);  // read, so that its trouble is told as usual
        pending.known[inputs[i].name] = known.has_value();
      }
    }
    std::atomic<std::size_t> next{0};
    const auto hash = [&] {
      for (std::size_t n = next++; n < toHash.size(); n = next++) {
        Seen& one = seen[toHash[n]];
        one.hashed = digestOf(inputs[toHash[n]], *one.facts);
      }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<std::size_t>(threadsOf(options), toHash.size()); ++t) {
      threads.emplace_back(hash);
    }
    hash();
    for (std::thread& thread : threads) thread.join();
    for (const std::size_t i : toHash) decide(inputs[i], seen[i], pending);
    return pending;
  }

  void decide(const Input& input, const Seen& seen, Pending& pending) {
    const std::optional<CaptureFacts>& known = seen.known;
    if (!seen.hashed) {
      pending.toRead.push_back(input);
      pending.known[input.name] = known.has_value();
      return;
    }
    const CaptureFacts& facts = *seen.facts;
    pending.factsOf[input.name] = facts;
    if (known && known->sha256 == facts.sha256) {
      pending.touched.push_back(input.name);
    } else if (const std::optional<std::string> listed = store.listedNameOf(facts.sha256)) {
      err << shownMessageLine(quotedName(input) + " holds the same bytes as " +
                              quotedName(*listed) + ": one capture, listed as the latter");
      pending.named.push_back(input.name);
    } else {
      pending.toRead.push_back(input);
      pending.known[input.name] = known.has_value();
    }
  }

  bool write(Pending&& pending) {
    FleetSummary part;
    const bool readOk = summariseFiles(options, pending.toRead, err, hooks, part) == ExitStatus_Ok;
    if (stopRequested()) {
      err << shownMessageLine("stopped: the last " + std::to_string(pending.toRead.size()) +
                              " captures read were not added; " + quotedName(options.database) +
                              " holds what it held before them");
      return false;
    }
    FleetStore::Batch batch(store);
    for (const std::string& name : pending.touched) {
      store.touch(name, pending.factsOf[name]);
      ++done.unchanged;
    }
    for (const std::string& name : pending.named) {
      store.addName(name, pending.factsOf[name]);
      ++done.otherName;
    }
    for (const Input& input : pending.toRead) {
      const CaptureSummary* capture = summaryOf(part, input.name);
      const auto facts = pending.factsOf.find(input.name);
      // Its bytes could not be read whole: not a capture.
      if (capture == nullptr || facts == pending.factsOf.end()) continue;
      if (!store.put(*capture, facts->second)) {
        err << shownMessageLine(quotedName(input) + " holds the same bytes as " +
                                quotedName(*store.listedNameOf(facts->second.sha256)) +
                                ": one capture, listed as the latter");
        ++done.otherName;
        continue;
      }
      ++(pending.known[input.name] ? done.replaced : done.added);
      if (!capture->problems.empty()) ++done.damaged;
    }
    if (engines.wanted()) {
      for (const std::string& name : pending.all) store.setEngine(name, engines.of(name));
    }
    batch.commit();
    done.unreadable += part.unreadable().size();
    return readOk && part.damaged().empty() && part.unreadable().empty();
  }

  const Options& options;
  std::ostream& err;
  const ToolHooks& hooks;
  const EngineNames engines;
  FleetStore store;
  IngestCounts done;
};

std::string countText(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int ingest(const Options& options, std::ostream& err, const ToolHooks& hooks) {
  std::vector<std::string> folderProblems;
  const std::vector<Input> inputs =
      listInputs({options.serial, options.inputs, false, options.recursive},
                 [&](const std::string& what) { folderProblems.push_back(what); });
  for (const std::string& problem : folderProblems) err << shownMessageLine(problem);
  Ingest ingest(options, err, hooks);
  const bool ok = ingest.run(inputs) && folderProblems.empty();
  const IngestCounts& n = ingest.counts();
  err << shownMessageLine(
      quotedName(options.database) + ": " + countText(n.added, "capture added", "captures added") +
      ", " + std::to_string(n.replaced) + " replaced, " + std::to_string(n.unchanged) +
      " unchanged, " + std::to_string(n.otherName) + " another name of one it holds" +
      (n.damaged > 0 ? ", " + std::to_string(n.damaged) + " damaged (kept apart, not counted)"
                     : "") +
      (n.unreadable > 0 ? ", " + std::to_string(n.unreadable) + " unreadable (not added)" : ""));
  return ok ? ExitStatus_Ok : ExitStatus_Trouble;
}

// What the database holds, held to the rules of a summary read from elsewhere (its counts
// agree, its days are days ...): a database is outside input, and the JSON reader is where
// those rules live. For a sound database this is the summary as read.
FleetSummary checked(const FleetSummary& fleet) {
  std::string json;
  writeSummaryJson(fleet, [&json](std::string_view text) { json += text; });
  SummaryPart part;
  try {
    part = readSummaryJson(json);
  } catch (const SummaryFormatError& e) {
    throw StoreError(std::string("a capture it holds is not sound: ") + e.what());
  }
  FleetSummary sound;
  for (CaptureSummary& capture : part.captures) sound.add(std::move(capture));
  return sound;
}

// The share of a period of what the database holds, each capture's made from its session
// rows as a summary of the captures makes it; the whole and the share both held to the
// rules of a summary.
FleetSummary inPeriod(const FleetSummary& whole, const SessionPeriod& period) {
  (void)checked(whole);
  FleetSummary shares;
  PeriodCounts left;
  for (const auto* captures : {&whole.captures(), &whole.damaged()}) {
    for (const auto& entry : *captures) {
      if (std::optional<CaptureSummary> share = periodShare(entry.second, period, left)) {
        shares.add(std::move(*share));
      }
    }
  }
  FleetSummary sound = checked(shares);
  sound.choosePeriod(period);
  sound.leftOutOfPeriod(left);
  return sound;
}

}  // namespace

int useFleetDatabase(const Options& options, std::ostream& out, std::ostream& err,
                     const ToolHooks& hooks) {
  try {
    if (options.summary == ReportFormat::None) return ingest(options, err, hooks);
    std::error_code error;
    if (!options.reportOutput.empty() &&
        std::filesystem::equivalent(options.reportOutput, options.database, error) && !error) {
      err << shownMessageLine("-o " + quotedName(options.reportOutput) +
                              " is the database the summary is made from: it is not replaced");
      return ExitStatus_Trouble;
    }
    FleetStore store(options.database, FleetStore::Mode::Read);
    FleetSummary held = store.read(periodChosen(options));
    if (options.engineIs) held = capturesOfEngine(held, *options.engineIs);
    const FleetSummary fleet =
        periodChosen(options) ? inPeriod(held, periodOf(options)) : checked(held);
    return writeSummary(fleet, options, out, err, summaryExitStatus(fleet));
  } catch (const StoreError& e) {
    err << shownMessageLine("cannot use the database " + quotedName(options.database) + ": " +
                            e.what() + (e.full ? "; the batch it was writing was not added" : ""));
    return ExitStatus_Trouble;
  }
}

}  // namespace bootrom_classify
