// What looking for a prefix hint costs per line, beside what the line costs anyway.
//
// The tool looks at a line for the hint only where the line gave no record, and only
// until its batch gave one. So the lines here are those of a generated field capture
// that give no record, and a comma-dense log without a single record (the worst case:
// every line is looked at, and most hold commas): PrefixSightings::afterLine on each,
// against Bootrom::matchTypes on the same lines (what --count spends on a line, the
// tool's cheapest classification).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "prefix_hint.h"

namespace {

using bootrom_classify::PrefixSightings;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;

// The lines of `text` that give no record.
std::vector<std::string> withoutRecords(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool any = false;
    Bootrom::matchTypes(line, [&any](MessageType) { any = true; });
    if (!any) lines.push_back(line);
  }
  return lines;
}

const std::vector<std::string>& fieldNoise() {
  static const std::vector<std::string> lines =
      withoutRecords(zib::telvik::quon::testing::ConsoleCorpus(1).fieldCapture(8000));
  return lines;
}

const std::vector<std::string>& commaLog() {
  static const std::vector<std::string> lines = [] {
    const char* const words[] = {"kernel", "usb", "eth0", "link", "up", "down", "fan", "disk"};
    std::string text;
    for (int i = 0; i < 4000; ++i) {
      text += std::string(words[i % 8]) + ": " + words[(i / 8) % 8] + ", " + words[(i / 3) % 8] +
              ", " + words[(i / 5) % 8] + "=" + std::to_string(i) + "\n";
    }
    return withoutRecords(text);
  }();
  return lines;
}

template <typename PerLine>
void overLines(benchmark::State& state, const std::vector<std::string>& lines, PerLine perLine) {
  for (auto _ : state) {
    for (const std::string& line : lines) perLine(line);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void look(const std::string& line) {
  PrefixSightings sightings;  // a fresh one: never stopped by its examples
  sightings.afterLine(line, nullptr, false);
  benchmark::DoNotOptimize(sightings.lines());
}

void matchTypes(const std::string& line) {
  int types = 0;
  Bootrom::matchTypes(line, [&types](MessageType) { ++types; });
  benchmark::DoNotOptimize(types);
}

void BM_LookField(benchmark::State& state) { overLines(state, fieldNoise(), look); }
void BM_MatchField(benchmark::State& state) { overLines(state, fieldNoise(), matchTypes); }
void BM_LookCommas(benchmark::State& state) { overLines(state, commaLog(), look); }
void BM_MatchCommas(benchmark::State& state) { overLines(state, commaLog(), matchTypes); }

#define KELS_HINT_BENCHMARK(function, name) \
  BENCHMARK(function)->Name(name)->Repetitions(5)->ReportAggregatesOnly(true)

KELS_HINT_BENCHMARK(BM_LookField, "Field/afterLine");
KELS_HINT_BENCHMARK(BM_MatchField, "Field/matchTypes");
KELS_HINT_BENCHMARK(BM_LookCommas, "Commas/afterLine");
KELS_HINT_BENCHMARK(BM_MatchCommas, "Commas/matchTypes");

}  // namespace

BENCHMARK_MAIN();
