#include "fleet_database.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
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
// The first batch is smaller, so that the writer, which works while the next batch is
// read, does not wait long for its first.
constexpr std::size_t kFirstBatchCaptures = 64;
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

std::string countText(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string sameBytesLine(const std::string& name, const std::string& listed) {
  return shownMessageLine(quotedName(name) + " holds the same bytes as " + quotedName(listed) +
                          ": one capture, listed as the latter");
}

class Ingest {
 public:
  Ingest(const Options& options, std::ostream& err, const ToolHooks& hooks)
      : options(options),
        err(err),
        hooks(hooks),
        engines(options.engine),
        store(options.database, FleetStore::Mode::Ingest) {}

  // Adds the inputs batch by batch; false when one had trouble. Each batch is summarised
  // on a thread of its own while the one before it is written, so that the pool and the
  // database's one writer work at once; the messages keep the order of the batches.
  bool run(const std::vector<Input>& inputs) {
    bool ok = true;
    std::unique_ptr<Batch> read;     // summarised, not yet written
    std::unique_ptr<Batch> written;  // to be freed
    for (std::size_t first = 0, end = 0; first < inputs.size(); first = end) {
      end = std::min(inputs.size(), first + (first == 0 ? kFirstBatchCaptures : kBatchCaptures));
      auto next = std::make_unique<Batch>();
      next->pending = sort(std::vector<Input>(inputs.begin() + static_cast<std::ptrdiff_t>(first),
                                              inputs.begin() + static_cast<std::ptrdiff_t>(end)),
                           next->messages);
      // The batch written last is freed there too, off the writing thread.
      std::thread reading([this, &next, written = std::move(written)]() mutable {
        summarise(*next);
        written.reset();
      });
      try {
        if (read) ok = write(*read) && ok;
      } catch (...) {
        reading.join();
        throw;
      }
      reading.join();
      err << next->messages.str();
      if (stopRequested()) {
        err << shownMessageLine("stopped: the last " + std::to_string(next->pending.toRead.size()) +
                                " captures read were not added; " + quotedName(options.database) +
                                " holds what it held before them");
        return false;
      }
      written = std::move(read);
      read = std::move(next);
    }
    if (read) ok = write(*read) && ok;
    if (stopRequested()) return false;
    store.makeQueryIndexes();
    return ok;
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
    // New names: hashed beside their reading, off the writing thread; content the
    // database holds under another name is then found as it is put.
    std::vector<std::pair<Input, CaptureFacts>> hashLater;
  };

  // f(0) ... f(n - 1) on the run's threads.
  template <typename F>
  void onThreads(std::size_t n, const F& f) const {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i = next++; i < n; i = next++) f(i);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<std::size_t>(threadsOf(options), n); ++t) {
      threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) thread.join();
  }

  // A batch sorted and summarised, with the messages of both, until it is written.
  struct Batch {
    Pending pending;
    FleetSummary part;
    bool readOk = false;
    std::ostringstream messages;
  };

  void summarise(Batch& batch) {
    auto& later = batch.pending.hashLater;
    std::vector<char> hashed(later.size());
    onThreads(later.size(), [&](std::size_t i) {
      hashed[i] = digestOf(later[i].first, later[i].second) ? 1 : 0;
    });
    for (std::size_t i = 0; i < later.size(); ++i) {
      if (hashed[i]) batch.pending.factsOf[later[i].first.name] = later[i].second;
    }
    batch.readOk = summariseFiles(options, batch.pending.toRead, batch.messages, hooks,
                                  batch.part) == ExitStatus_Ok;
  }

  // What one input of a batch is, as far as the file system and the database tell.
  struct Seen {
    std::optional<CaptureFacts> facts;  // with its digest once hashed
    std::optional<CaptureFacts> known;
    bool hashed = false;
  };

  // Decides what each input needs: nothing when its name, size and time are known; for a
  // known name that changed, by its content, whose digests are taken on the run's threads
  // at once; a new name is read.
  Pending sort(const std::vector<Input>& batch, std::ostream& messages) {
    std::vector<Input> inputs;
    for (const Input& input : batch) {
      if (!isTheDatabase(input, options.database)) inputs.push_back(input);
    }
    Pending pending;
    std::vector<Seen> seen(inputs.size());
    enum class Step { None, HashFirst, Read };
    std::vector<Step> steps(inputs.size(), Step::Read);
    std::vector<std::size_t> toHash;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      seen[i].facts = statOf(inputs[i]);
      seen[i].known = store.known(inputs[i].name);
      pending.all.push_back(inputs[i].name);
      const auto& [facts, known, hashed] = seen[i];
      if (facts && known && known->size == facts->size && known->mtimeNs == facts->mtimeNs) {
        ++done.unchanged;
        steps[i] = Step::None;
      } else if (facts && known) {
        steps[i] = Step::HashFirst;
        toHash.push_back(i);
      }
    }
    onThreads(toHash.size(), [&](std::size_t n) {
      Seen& one = seen[toHash[n]];
      one.hashed = digestOf(inputs[toHash[n]], *one.facts);
    });
    // In input order, so that the captures get their ids in it.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (steps[i] == Step::HashFirst) decide(inputs[i], seen[i], pending, messages);
      if (steps[i] != Step::Read) continue;
      // Read, so that its trouble is told as usual; a new name hashed as it is read.
      pending.toRead.push_back(inputs[i]);
      pending.known[inputs[i].name] = seen[i].known.has_value();
      if (seen[i].facts) pending.hashLater.emplace_back(inputs[i], *seen[i].facts);
    }
    return pending;
  }

  void decide(const Input& input, const Seen& seen, Pending& pending, std::ostream& messages) {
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
      messages << sameBytesLine(input.name, *listed);
      pending.named.push_back(input.name);
    } else {
      pending.toRead.push_back(input);
      pending.known[input.name] = known.has_value();
    }
  }

  bool write(Batch& read) {
    Pending& pending = read.pending;
    const FleetSummary& part = read.part;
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
        err << sameBytesLine(input.name, *store.listedNameOf(facts->second.sha256));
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
    return read.readOk && part.damaged().empty() && part.unreadable().empty();
  }

  const Options& options;
  std::ostream& err;
  const ToolHooks& hooks;
  const EngineNames engines;
  FleetStore store;
  IngestCounts done;
};

// The line that ends an ingest: what it did to the database.
std::string countsLine(const std::string& database, const IngestCounts& n) {
  return shownMessageLine(
      quotedName(database) + ": " + countText(n.added, "capture added", "captures added") + ", " +
      std::to_string(n.replaced) + " replaced, " + std::to_string(n.unchanged) + " unchanged, " +
      std::to_string(n.otherName) + " another name of one it holds" +
      (n.damaged > 0 ? ", " + std::to_string(n.damaged) + " damaged (kept apart, not counted)"
                     : "") +
      (n.unreadable > 0 ? ", " + std::to_string(n.unreadable) + " unreadable (not added)" : ""));
}

std::vector<Input> inputsOf(const std::vector<std::string>& files,
                            const std::vector<std::string>& folders, std::ostream& err, bool& ok) {
  const std::string noSerial;
  std::vector<std::string> problems;
  std::vector<Input> inputs =
      listInputs({noSerial, files, false, folders},
                 [&](const std::string& what) { problems.push_back(what); });
  for (const std::string& problem : problems) err << shownMessageLine(problem);
  ok = problems.empty();
  return inputs;
}

int ingest(const Options& options, std::ostream& err, const ToolHooks& hooks) {
  bool listed = true;
  const std::vector<Input> inputs = inputsOf(options.inputs, options.recursive, err, listed);
  Ingest ingest(options, err, hooks);
  const bool ok = ingest.run(inputs) && listed;
  err << countsLine(options.database, ingest.counts());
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

namespace bootrom_classify {

FleetPlan planFleetIngest(const std::string& database, const std::vector<std::string>& files,
                          const std::vector<std::string>& folders) {
  FleetPlan plan;
  std::ostringstream messages;
  FleetStore store(database, FleetStore::Mode::Ingest);
  for (const Input& input : inputsOf(files, folders, messages, plan.ok)) {
    if (isTheDatabase(input, database)) continue;
    const std::optional<CaptureFacts> facts = statOf(input);
    const std::optional<CaptureFacts> known = store.known(input.name);
    if (facts && known && known->size == facts->size && known->mtimeNs == facts->mtimeNs) {
      ++plan.unchanged;
    } else {
      plan.toRead.push_back(input.name);
    }
  }
  plan.messages = messages.str();
  return plan;
}

FleetPartRun ingestFleetPart(const std::string& part, const std::vector<std::string>& paths,
                             const std::string& folder) {
  Options options;
  options.database = part;
  options.jobs = 1;
  FleetPartRun run;
  std::ostringstream err;
  std::vector<Input> inputs = inputsOf(paths, {}, err, run.ok);
  for (Input& input : inputs) {
    const auto path = std::filesystem::u8path(input.path);
    if (!folder.empty() && path.is_relative()) {
      input.path = (std::filesystem::u8path(folder) / path).u8string();
    }
  }
  try {
    Ingest ingest(options, err, ToolHooks());
    run.ok = ingest.run(inputs) && run.ok;
    run.unreadable = ingest.counts().unreadable;
  } catch (const StoreError& e) {
    err << shownMessageLine("cannot make the part " + quotedName(part) + ": " + e.what());
    run.ok = false;
  }
  run.messages = err.str();
  return run;
}

struct FleetWriter::State {
  State(std::string database, std::uint64_t unchanged)
      : database(std::move(database)), store(this->database, FleetStore::Mode::Ingest) {
    counts.unchanged = unchanged;
  }
  const std::string database;
  FleetStore store;
  IngestCounts counts;
  bool ok = true;
};

FleetWriter::FleetWriter(std::string database, std::uint64_t unchanged)
    : state(std::make_unique<State>(std::move(database), unchanged)) {}

FleetWriter::~FleetWriter() = default;

void FleetWriter::absorb(const std::string& part, const FleetPartRun& run, std::ostream& err) {
  err << run.messages;
  state->ok = state->ok && run.ok;
  state->counts.unreadable += run.unreadable;
  // A part comes from another machine: held to the rules of a database read back first.
  checked(FleetStore(part, FleetStore::Mode::Read).read());
  for (const FleetStore::Absorbed& name : state->store.absorb(part)) {
    IngestCounts& n = state->counts;
    switch (name.what) {
      case FleetStore::Absorbed::What::Added:
        ++n.added;
        break;
      case FleetStore::Absorbed::What::Replaced:
        ++n.replaced;
        break;
      case FleetStore::Absorbed::What::Unchanged:
        ++n.unchanged;
        break;
      case FleetStore::Absorbed::What::OtherName:
        ++n.otherName;
        err << sameBytesLine(name.name, name.listedAs);
        break;
    }
    if (name.damaged) {
      ++n.damaged;
      state->ok = false;
    }
  }
}

const std::string& FleetWriter::database() const { return state->database; }

int FleetWriter::finish(std::ostream& err) {
  state->store.makeQueryIndexes();
  err << countsLine(state->database, state->counts);
  return state->ok ? ExitStatus_Ok : ExitStatus_Trouble;
}

}  // namespace bootrom_classify
