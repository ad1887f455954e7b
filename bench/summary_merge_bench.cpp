// --merge of one large JSON summary, as a whole run of the tool: 20,000 and 100,000
// generated captures of a fleet (each with three sessions, four firmware files with some
// twenty distinct durations each, an error code and a day), written once to the temporary
// folder. What it shows is what reading a summary costs in memory and time: the reader
// builds one capture's value at a time, so its peak is the text and the captures' own
// entries, not a value of the whole document.
//
// Counters: peak_MiB (the merge's largest resident size, by /usr/bin/time), x_input (that
// peak against the summary's size), x_parse (the merge's time against nlohmann-json
// parsing the same text into one value in this process, measured beside it in every
// iteration), input_MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

std::string number(unsigned n) { return std::to_string(n); }

// One capture as the tool writes it, consistent in itself as the reader requires.
std::string capture(unsigned index) {
  std::string files;
  const char* paths[] = {"/fw/engine/main.bin", "/fw/engine/panel/ui.bin", "/fw/fonts.pkg",
                         "BOOTROM"};
  for (unsigned f = 0; f < 4; ++f) {
    std::string durations;
    for (unsigned d = 0; d < 20; ++d) {
      durations += std::string(d ? ", " : "") + "[" + number(4000 + 37 * d + index % 13) + ", 1]";
    }
    files += std::string(f ? ",\n" : "") + "        {\"path\": \"" + paths[f] +
             "\", \"uploads\": 24, \"attempts\": 26, \"first_try\": 20, \"after_retry\": 2, "
             "\"failed\": " +
             (f == 1 ? "2" : "0") + ", \"cut_off\": " + (f == 1 ? "0" : "2") +
             ", \"tries_of_successes\": [[1, 20], [2, 2]], \"durations_ms\": [" + durations + "]}";
  }
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", index * 2654435761u);
  return "    {\"name\": \"station-4/engine-" + number(index) +
         ".log\", \"content\": {\"bytes\": " + number(300000 + index) + ", \"crc32\": \"" + crc +
         "\"},\n      \"lines\": 5000, \"records\": 900, \"sessions\": 3, \"last_verdict\": "
         "\"succeeded\", \"verdicts\": [\"failed\", \"succeeded\", \"succeeded\"],\n"
         "      \"first_time\": \"2026-12-01T10:00:00Z\", \"last_time\": "
         "\"2026-12-01T11:00:00Z\", \"failed_files\": [\"/fw/engine/panel/ui.bin\"], "
         "\"problems\": [], \"unnamed_files\": 0, \"unnamed_error_codes\": 0,\n"
         "      \"files\": [\n" +
         files +
         "],\n      \"error_codes\": [{\"code\": \"1203\", \"sessions\": 1, \"failed_sessions\": "
         "1, "
         "\"outside_sessions\": 0}],\n      \"days\": [{\"day\": \"2026-12-01\", \"sessions\": 3, "
         "\"succeeded\": 2}]}";
}

std::string summaryFile(unsigned captures) {
  const fs::path path =
      fs::temp_directory_path() / ("summary_merge_bench_" + number(captures) + ".json");
  if (!fs::exists(path)) {
    const std::string partial = path.string() + ".part";
    {
      std::ofstream out(partial, std::ios::binary);
      out << "{\"summary\": 1, \"captures\": [\n";
      for (unsigned i = 0; i < captures; ++i) out << (i ? ",\n" : "") << capture(i);
      out << "], \"unreadable\": []}\n";
    }
    fs::rename(partial, path);
  }
  return path.string();
}

void BM_Merge(benchmark::State& state) {
  const std::string path = summaryFile(static_cast<unsigned>(state.range(0)));
  std::ostringstream whole;
  whole << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string text = whole.str();
  double peak = 0, seconds = 0, parseSeconds = 0;
  for (auto _ : state) {
    const ToolRun run = runTool({BOOTROM_CLASSIFY_PATH, "--merge", "--summary", "json", path});
    if (!run.ok) {
      state.SkipWithError("the merge failed");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
    parseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
    seconds += run.seconds;
  }
  const double inputMiB = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak;
  state.counters["x_input"] = peak / inputMiB;
  state.counters["x_parse"] = parseSeconds > 0 ? seconds / parseSeconds : 0;
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
}

BENCHMARK(BM_Merge)->Arg(20000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
