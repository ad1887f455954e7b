// What the download report adds to classification, in one run on the same generated
// field capture (20,000 lines; most progress lines name a file of their own, so nearly
// every one opens a file: a hard case for the model): counting the types of each line as
// --count does, classifying each line into records, feeding those records to a
// DownloadReport, and that plus writing its text report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "report/download_report.h"
#include "report/text_report.h"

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

// Medians of five runs each: the machine may be shared.
void medians(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Count)->Name("Report/count_lines")->Apply(medians);
BENCHMARK(BM_Classify)->Name("Report/classify_lines")->Apply(medians);
BENCHMARK(BM_Model)->Name("Report/model")->Apply(medians);
BENCHMARK(BM_ModelAndText)->Name("Report/model_and_text")->Apply(medians);

}  // namespace

BENCHMARK_MAIN();
