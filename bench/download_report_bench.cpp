// What the download report adds to classification, in one run on the same generated
// field capture (20,000 lines; most progress lines name a file of their own, so nearly
// every one opens a file: a hard case for the model): counting the types of each line as
// --count does, classifying each line into records, feeding those records to a
// DownloadReport, and that plus writing its text report.
//
// Report/long_html: the page of a long capture, 20,000 sessions of a generated flashing
// station (ConsoleCorpus::stationCapture, 31 MB, with times of day), its model built once:
// writing the page (handed on in pieces and counted, never held whole), with the JSON
// report of the same model written beside it in every iteration (x_json: the page's time
// against the JSON's). Counters: the page's bytes per session and its size in MB.
//
// Memory/<capture>/<form>: the whole program (--jobs 4, the report to a file) on three
// generated captures, gzipped in the temporary folder: files_5M (one session of 5 million
// files written at once, every thousandth failing), errors_5M (a session followed by 5
// million error codes) and station_20k (20,000 ordinary sessions). Forms: count (--count),
// records (--format jsonl), text, json, html. Counters: peak_MiB (the largest resident
// size, by /usr/bin/time), x_count (its time against --count's on the same capture, run beside
// it in every iteration).
#include <benchmark/benchmark.h>

#include "tool_run.h"

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>

#include <cstdint>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "download_report.h"
#include "html_report.h"
#include "json_report.h"
#include "text_report.h"

namespace {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::testing::ConsoleCorpus;

constexpr std::size_t kLines = 20000;

const std::vector<std::string>& lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    std::istringstream in(ConsoleCorpus(3).fieldCapture(kLines));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }();
  return all;
}

const std::vector<std::pair<std::uint64_t, ParsedMessage>>& records() {
  static const auto all = [] {
    std::vector<std::pair<std::uint64_t, ParsedMessage>> out;
    std::list<ParsedMessage> found;
    std::uint64_t number = 0;
    for (const std::string& line : lines()) {
      ++number;
      Bootrom::parseLine(line, found, false);
      for (ParsedMessage& record : found) out.emplace_back(number, std::move(record));
      found.clear();
    }
    return out;
  }();
  return all;
}

// What --count does per line: the matching types, no records.
void BM_Count(benchmark::State& state) {
  std::uint64_t counts[16] = {};
  for (auto _ : state) {
    for (const std::string& line : lines()) {
      Bootrom::matchTypes(line, [&counts](zib::telvik::quon::MessageType type) { ++counts[type]; });
    }
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines().size()));
}

void BM_Classify(benchmark::State& state) {
  std::list<ParsedMessage> found;
  for (auto _ : state) {
    for (const std::string& line : lines()) {
      Bootrom::parseLine(line, found, false);
      benchmark::DoNotOptimize(found.size());
      found.clear();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines().size()));
}

void BM_Model(benchmark::State& state) {
  std::size_t sessions = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    bootrom_classify::DownloadReport report;
    for (const auto& [line, record] : records()) report.add(line, nullptr, record);
    report.finish();
    sessions = report.sessions().size();
    files = 0;
    for (const auto& session : report.sessions()) files += session.files.size();
    benchmark::DoNotOptimize(sessions);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines().size()));
  state.counters["records"] = static_cast<double>(records().size());
  state.counters["sessions"] = static_cast<double>(sessions);
  state.counters["files"] = static_cast<double>(files);
}

void BM_ModelAndText(benchmark::State& state) {
  for (auto _ : state) {
    bootrom_classify::DownloadReport report;
    for (const auto& [line, record] : records()) report.add(line, nullptr, record);
    report.finish();
    std::string out;
    bootrom_classify::appendTextReport(out, report, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines().size()));
}

constexpr std::size_t kStationSessions = 20000;

const bootrom_classify::DownloadReport& stationReport() {
  static const bootrom_classify::DownloadReport report = [] {
    bootrom_classify::DownloadReport made;
    std::istringstream in(ConsoleCorpus(20).stationCapture(kStationSessions));
    std::list<ParsedMessage> found;
    std::uint64_t number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const bootrom_classify::TimeStamp stamp{line.substr(0, ConsoleCorpus::kStationStamp),
                                              ConsoleCorpus::stationSeconds(line),
                                              bootrom_classify::TimeScale::TimeOfDay};
      Bootrom::parseLine(std::string_view(line).substr(ConsoleCorpus::kStationStamp + 1), found,
                         false);
      for (const ParsedMessage& record : found) made.add(number, &stamp, record);
      found.clear();
    }
    made.finish();
    return made;
  }();
  return report;
}

void BM_LongHtml(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bootrom_classify::DownloadReport& report = stationReport();
  std::size_t page = 0;
  Clock::duration html{}, json{};
  for (auto _ : state) {
    std::size_t bytes = 0;
    const auto count = [&bytes](std::string_view piece) { bytes += piece.size(); };
    const Clock::time_point start = Clock::now();
    bootrom_classify::writeHtmlReport(report, 1, count);
    const Clock::time_point middle = Clock::now();
    page = bytes;
    bootrom_classify::writeJsonReport(report, 1, 0, count);
    json += Clock::now() - middle;
    html += middle - start;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    benchmark::DoNotOptimize(bytes);
  }
  const auto sessions = static_cast<double>(report.sessions().size());
  state.counters["sessions"] = sessions;
  state.counters["page_MB"] = static_cast<double>(page) / 1e6;
  state.counters["bytes_per_session"] = static_cast<double>(page) / sessions;
  state.counters["x_json"] =
      std::chrono::duration<double>(html).count() / std::chrono::duration<double>(json).count();
}

// Medians of five runs each: the machine may be shared.
void medians(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Count)->Name("Report/count_lines")->Apply(medians);
BENCHMARK(BM_Classify)->Name("Report/classify_lines")->Apply(medians);
BENCHMARK(BM_Model)->Name("Report/model")->Apply(medians);
BENCHMARK(BM_ModelAndText)->Name("Report/model_and_text")->Apply(medians);
BENCHMARK(BM_LongHtml)->Name("Report/long_html")->UseManualTime()->Apply(medians);

}  // namespace

namespace {

// A capture gzipped into the temporary folder once per run of the benchmark.
std::string gzipped(const std::string& name, const std::function<void(std::string&)>& chunk,
                    std::size_t chunks) {
  std::string path = "/tmp/download_report_bench_" + name + ".log.gz";
  if (FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return path;
  }
  gzFile out = gzopen((path + ".part").c_str(), "wb1");
  std::string text;
  for (std::size_t i = 0; i < chunks; ++i) {
    text.clear();
    chunk(text);
    gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
  }
  gzclose(out);
  std::rename((path + ".part").c_str(), path.c_str());
  return path;
}

std::string captureOf(const std::string& name) {
  constexpr std::size_t kMillion = 1000000;
  static std::map<std::string, std::string> made;
  if (made.count(name)) return made[name];
  std::size_t next = 0;
  if (name == "files_5M") {
    made[name] = gzipped(
        name,
        [&next](std::string& text) {
          if (next == 0) text += "DLM,------------ Download Mode ------------\n";
          for (std::size_t end = next + 10000; next < end; ++next) {
            const std::string file = "f" + std::to_string(next) + ".bin";
            text += "DLM,///Upload '/fw/d" + std::to_string(next % 100) + "/" + file +
                    "'. Do not cut power.///\nDLM,[" + file + "] " +
                    (next % 1000 == 7 ? "NG!" : "OK") + "\n";
          }
        },
        5 * kMillion / 10000);
  } else if (name == "errors_5M") {
    made[name] = gzipped(
        name,
        [&next](std::string& text) {
          if (next == 0) text += "DLM,------------ Download Mode ------------\nDLM,[a.bin] OK\n";
          for (std::size_t end = next + 10000; next < end; ++next) {
            text += "ECODE,E" + std::to_string(1000 + next % 50) + "," + std::to_string(next % 7) +
                    "\n";
          }
        },
        5 * kMillion / 10000);
  } else {
    const std::string station = ConsoleCorpus(20).stationCapture(20000);
    made[name] = gzipped(
        name, [&station](std::string& text) { text = station; }, 1);
  }
  return made[name];
}

void BM_Memory(benchmark::State& state, const std::string& capture, const std::string& form) {
  const std::string input = captureOf(capture);
  const std::string output = "/tmp/download_report_bench_" + capture + "." + form;
  std::vector<std::string> arguments = {BOOTROM_CLASSIFY_PATH, "--jobs", "4"};
  if (form == "count") arguments.push_back("--count");
  if (form == "records") arguments.insert(arguments.end(), {"--format", "jsonl"});
  if (form != "count" && form != "records") {
    arguments.insert(arguments.end(), {"--report", form, "-o", output});
  }
  arguments.push_back(input);
  const std::vector<std::string> count = {BOOTROM_CLASSIFY_PATH, "--jobs", "4", "--count", input};
  double peak = 0, seconds = 0, countSeconds = 0;
  for (auto _ : state) {
    const ToolRun run = runTool(arguments);
    const ToolRun reference = runTool(count);
    if (!run.ok || !reference.ok) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
    seconds += run.seconds;
    countSeconds += reference.seconds;
  }
  std::remove(output.c_str());
  state.counters["peak_MiB"] = peak;
  state.counters["x_count"] = countSeconds > 0 ? seconds / countSeconds : 0;
}

const bool registered = [] {
  for (const char* capture : {"files_5M", "errors_5M", "station_20k"}) {
    for (const char* form : {"count", "records", "text", "json", "html"}) {
      benchmark::RegisterBenchmark(
          ("Memory/" + std::string(capture) + "/" + form).c_str(),
          [capture = std::string(capture), form = std::string(form)](benchmark::State& state) {
            BM_Memory(state, capture, form);
          })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
