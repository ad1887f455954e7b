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
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "report/download_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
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
                                              ConsoleCorpus::stationSeconds(line), true};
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

BENCHMARK_MAIN();
