// The fleet summary (--summary json) beside --count on the same inputs, both on all cores,
// as whole runs of the tool: a folder of 2,000 generated captures of about 300 KB each
// (download sessions among the engine's chatter, ConsoleCorpus::downloadCapture), and one
// of 20 captures of about 50 MB each (a flashing station's sessions back to back,
// ConsoleCorpus::stationCapture). The folders are made once in the temporary folder and
// kept for later runs.
//
// Counters: x_count (the summary's time against --count's, run beside it in every
// iteration), peak_MiB (the summary's largest resident size, by /usr/bin/time),
// count_peak_MiB (--count's), input_MB.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console_corpus.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  const char* name;
  int captures;
  bool station;
  std::size_t size;  // lines of a download capture, or sessions of a station
};

const Folder kFolders[] = {{"many_small", 2000, false, 7000}, {"few_large", 20, true, 32000}};

// The folder, made when it is not there yet; its size in bytes.
std::uintmax_t folderOf(const Folder& folder, fs::path& path) {
  path = fs::temp_directory_path() / ("summary_bench_" + std::string(folder.name));
  const fs::path done = path.string() + ".made";  // beside it: not an input
  if (!fs::exists(done)) {
    fs::remove_all(path);
    fs::create_directories(path);
    for (int i = 0; i < folder.captures; ++i) {
      zib::telvik::quon::testing::ConsoleCorpus corpus(static_cast<std::uint32_t>(1000 + i));
      const std::string text =
          folder.station ? corpus.stationCapture(folder.size) : corpus.downloadCapture(folder.size);
      std::ofstream(path / ("engine-" + std::to_string(i) + ".log"), std::ios::binary) << text;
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

const bool registered = [] {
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
