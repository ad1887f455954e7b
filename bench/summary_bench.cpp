// The fleet summary (--summary json) beside --count on the same inputs, both on all cores,
// as whole runs of the tool: a folder of 2,000 generated captures of about 300 KB each,
// and one of 20 captures of about 50 MB each. Each capture is an engine's console as a
// fleet's would be: the engine's chatter, and download sessions (banner, shell, the boot
// ROM written, two to four files of a firmware set of twelve uploaded in steps, now and
// then an upload that fails and is retried or never recovered, error codes before a
// banner, a reboot), every line stamped with an ISO 8601 time over 30 days. The folders
// are made once in the temporary folder and kept for later runs.
//
// Counters: x_count (the summary's time against --count's, run beside it in every
// iteration), peak_MiB (the summary's largest resident size, by /usr/bin/time),
// count_peak_MiB (--count's), input_MB. Database/* (below) measure --db on the small
// captures' folder: ingests, and the summary of a database of 100,000 captures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdio>
#include <random>

#include <sqlite3.h>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  const char* name;
  int captures;
  std::size_t bytes;  // of each capture, about
};

const Folder kFolders[] = {{"many_small", 2000, 300'000}, {"few_large", 20, 50'000'000}};

// One engine's console, as described above.
class EngineConsole {
 public:
  explicit EngineConsole(std::uint32_t seed) : random(seed), clock(86400.0 * (20809 + seed % 30)) {}

  std::string capture(std::size_t bytes) {
    while (text.size() < bytes) {
      for (int i = 0, n = below(200); i < n; ++i)
        line("APP,engine 7 heartbeat " + number(below(100000)));
      session();
    }
    return std::move(text);
  }

 private:
  void session() {
    if (below(4) == 0) line("ECODE,E" + number(1200 + below(8)) + ",7,watchdog expired");
    line("DLM,Download Mode Version 3.14");
    line("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>");
    line("DLM,[BOOTROM] Writing... Don't cut power");
    line("DLM,[BOOTROM] 50%");
    line("DLM,[BOOTROM] Verify OK");
    for (int f = 0, n = 2 + below(3); f < n; ++f) upload(below(12));
    line("EXT,+++ REBOOT +++");
  }

  void upload(int file) {
    const std::string name = "fw" + number(file) + ".bin";
    const std::string path = "/fw/engine/" + name;
    for (int attempt = 0;; ++attempt) {
      line("DLM,///Upload '" + path + "'. Do not cut power.///");
      for (int step = 10; step < 100; step += 10) line("DLM,[" + name + "] " + number(step) + "%");
      if (below(20) != 0 || attempt == 2) {
        line("DLM,[" + name + "] Upgrading complete");
        return;
      }
      line("DLM,[" + path + " /Upload] NG!");
      if (below(4) == 0) {
        line("ECODE,E4411,2,flash verify");
        return;
      }
    }
  }

  void line(const std::string& what) {
    clock += 0.05 + 0.001 * below(300);
    const auto seconds = static_cast<long long>(clock);
    const long long day = seconds / 86400, inDay = seconds % 86400;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "2026-%02lld-%02lld %02lld:%02lld:%02lld.%03d ",
                  1 + (day % 360) / 30, 1 + day % 30, inDay / 3600, inDay / 60 % 60, inDay % 60,
                  static_cast<int>((clock - static_cast<double>(seconds)) * 1000));
    text += stamp;
    text += what;
    text += '\n';
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  static std::string number(int n) { return std::to_string(n); }

  std::mt19937 random;
  double clock;
  std::string text;
};

// The folder, made when it is not there yet; its size in bytes.
std::uintmax_t folderOf(const Folder& folder, fs::path& path) {
  path = fs::temp_directory_path() / ("summary_bench_fleet_" + std::string(folder.name));
  const fs::path done = path.string() + ".made";  // beside it: not an input
  if (!fs::exists(done)) {
    fs::remove_all(path);
    fs::create_directories(path);
    for (int i = 0; i < folder.captures; ++i) {
      EngineConsole engine(static_cast<std::uint32_t>(1000 + i));
      std::ofstream(path / ("engine-" + std::to_string(i) + ".log"), std::ios::binary)
          << engine.capture(folder.bytes);
    }
    std::ofstream(done) << "made\n";
  }
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(path)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

void BM_Summary(benchmark::State& state, const Folder& folder) {
  fs::path path;
  const std::uintmax_t bytes = folderOf(folder, path);
  const std::string output = "/tmp/summary_bench_" + std::string(folder.name) + ".json";
  const std::vector<std::string> summary = {
      BOOTROM_CLASSIFY_PATH, "--summary", "json", "-o", output, "-r", path.string()};
  const std::vector<std::string> count = {BOOTROM_CLASSIFY_PATH, "--count", "-r", path.string()};
  double peak = 0, countPeak = 0, seconds = 0, countSeconds = 0;
  for (auto _ : state) {
    const ToolRun run = runTool(summary);
    const ToolRun reference = runTool(count);
    if (!run.ok || !reference.ok) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
    countPeak = std::max(countPeak, reference.peakMiB);
    seconds += run.seconds;
    countSeconds += reference.seconds;
  }
  std::remove(output.c_str());
  state.counters["x_count"] = countSeconds > 0 ? seconds / countSeconds : 0;
  state.counters["peak_MiB"] = peak;
  state.counters["count_peak_MiB"] = countPeak;
  state.counters["input_MB"] = static_cast<double>(bytes) / 1e6;
}

// --db on the folder of many small captures: the first ingest into a new database and an
// ingest of the same unchanged folder again, beside --summary json of it in the same
// iteration. Counters: x_summary (the first ingest's time against the summary's),
// x_first (the second ingest's against the first's), db_bytes_per_capture.
void BM_Database(benchmark::State& state, const Folder& folder) {
  fs::path path;
  folderOf(folder, path);
  const std::string db = "/tmp/summary_bench_" + std::string(folder.name) + ".sqlite";
  const std::string output = "/tmp/summary_bench_" + std::string(folder.name) + ".json";
  const std::vector<std::string> ingest = {BOOTROM_CLASSIFY_PATH, "--db", db, "-r", path.string()};
  const std::vector<std::string> summary = {
      BOOTROM_CLASSIFY_PATH, "--summary", "json", "-o", output, "-r", path.string()};
  double first = 0, again = 0, summarised = 0;
  std::uintmax_t size = 0;
  for (auto _ : state) {
    fs::remove(db);
    const ToolRun reference = runTool(summary);
    const ToolRun added = runTool(ingest);
    const ToolRun unchanged = runTool(ingest);
    if (!reference.ok || !added.ok || !unchanged.ok) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(added.seconds);
    summarised += reference.seconds;
    first += added.seconds;
    again += unchanged.seconds;
    size = fs::file_size(db);
  }
  fs::remove(db);
  std::remove(output.c_str());
  state.counters["x_summary"] = summarised > 0 ? first / summarised : 0;
  state.counters["x_first"] = first > 0 ? again / first : 0;
  state.counters["db_bytes_per_capture"] = static_cast<double>(size) / folder.captures;
}

// Runs SQL of the benchmark's own on an open database; false on failure.
bool sqlOf(sqlite3* db, const std::string& statement) {
  return sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> columns;
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &query, nullptr);
  while (sqlite3_step(query) == SQLITE_ROW) {
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
  }
  sqlite3_finalize(query);
  return columns;
}

// The database of `copies` times the folder's captures: the folder ingested once by the
// tool, then its captures copied in SQL under new ids, names and digests, each with all its
// rows. Ingesting 100,000 generated captures would take most of an hour and 30 GB of
// files; a summary reads every capture's rows alike, so copies cost it what captures of
// their own would. Made once beside the folder and kept for later runs; empty on failure.
std::string copiedDatabaseOf(const Folder& folder, int copies) {
  fs::path path;
  folderOf(folder, path);
  const std::string db = path.string() + "-x" + std::to_string(copies) + ".sqlite";
  const fs::path done = db + ".made";
  if (fs::exists(done)) return db;
  fs::remove(db);
  if (!runTool({BOOTROM_CLASSIFY_PATH, "--db", db, "-r", path.string()}).ok) return "";
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  bool ok = sqlOf(handle, "BEGIN");
  std::vector<std::string> tables;
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &query,
                     nullptr);
  while (sqlite3_step(query) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
  }
  sqlite3_finalize(query);
  const std::string offset = std::to_string(folder.captures);
  for (int copy = 1; copy < copies && ok; ++copy) {
    const std::string n = std::to_string(copy);
    for (const std::string& table : tables) {
      std::string select;
      for (const std::string& column : columnsOf(handle, table)) {
        std::string value = column;
        if (column == "capture_id" || (table == "captures" && column == "id")) {
          value = column + " + " + n + " * " + offset;
        } else if (column == "name" && (table == "captures" || table == "capture_names")) {
          value = "'copy-" + n + "/' || name";
        } else if (column == "sha256") {
          value = "substr(sha256, 1, 58) || printf('%06d', " + n + ")";
        }
        select += (select.empty() ? "" : ", ") + value;
      }
      const std::string original = table == "captures" ? "id" : "capture_id";
      ok = ok && sqlOf(handle, "INSERT INTO " + table + " SELECT " + select + " FROM " + table +
                                   " WHERE " + original + " <= " + offset);
    }
  }
  ok = ok && sqlOf(handle, "COMMIT");
  sqlite3_close(handle);
  if (!ok) return "";
  std::ofstream(done) << "made\n";
  return db;
}

// --summary json --db of a database of 100,000 captures (50 copies of the folder of 2,000)
// beside --summary json of the 2,000 captures' folder in the same iteration. Counters:
// x_summary_2000 (the time from the database against the folder's), peak_MiB, db_MB.
void BM_DatabaseSummary(benchmark::State& state, const Folder& folder, int copies) {
  const std::string db = copiedDatabaseOf(folder, copies);
  if (db.empty()) {
    state.SkipWithError("the database of copies could not be made");
    return;
  }
  fs::path path;
  folderOf(folder, path);
  const std::string output = "/tmp/summary_bench_from_db.json";
  const std::vector<std::string> fromDb = {
      BOOTROM_CLASSIFY_PATH, "--summary", "json", "-o", output, "--db", db};
  const std::vector<std::string> summary = {
      BOOTROM_CLASSIFY_PATH, "--summary", "json", "-o", output, "-r", path.string()};
  double seconds = 0, summarised = 0, peak = 0;
  for (auto _ : state) {
    const ToolRun reference = runTool(summary);
    const ToolRun run = runTool(fromDb);
    if (!reference.ok || !run.ok) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    seconds += run.seconds;
    summarised += reference.seconds;
    peak = std::max(peak, run.peakMiB);
  }
  std::remove(output.c_str());
  state.counters["x_summary_2000"] = summarised > 0 ? seconds / summarised : 0;
  state.counters["peak_MiB"] = peak;
  state.counters["db_MB"] = static_cast<double>(fs::file_size(db)) / 1e6;
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Database/many_small",
                               [](benchmark::State& state) { BM_Database(state, kFolders[0]); })
      ->UseManualTime()
      ->Iterations(2)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "Database/summary_of_100000",
      [](benchmark::State& state) { BM_DatabaseSummary(state, kFolders[0], 50); })
      ->UseManualTime()
      ->Iterations(2)
      ->Unit(benchmark::kMillisecond);
  for (const Folder& folder : kFolders) {
    benchmark::RegisterBenchmark(("Summary/" + std::string(folder.name)).c_str(),
                                 [&folder](benchmark::State& state) { BM_Summary(state, folder); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
