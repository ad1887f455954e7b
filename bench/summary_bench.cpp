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
// count_peak_MiB (--count's), input_MB.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdio>
#include <random>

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

const bool registered = [] {
  benchmark::RegisterBenchmark("Database/many_small",
                               [](benchmark::State& state) { BM_Database(state, kFolders[0]); })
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
