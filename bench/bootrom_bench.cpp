// Throughput of the boot-ROM classifier.
//
// Parse/*: Bootrom::parse against the literal algorithm (every pattern compiled for
// every line) on a generated field capture: most lines recognised by no pattern or by
// one. Tool/*: bootrom-classify --count at one job and at all cores on a generated
// capture of more than 50 MB, beside grep -c -E with one expression that joins all
// thirteen patterns (whole lines, C locale), in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "bootrom.h"
#include "console_corpus.h"
#include "literal_parse.h"

namespace {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::testing::ConsoleCorpus;
using zib::telvik::quon::testing::literalParse;

constexpr std::size_t kParseLines = 4000;

const std::string& parseCorpus() {
  static const std::string text = ConsoleCorpus(1).fieldCapture(kParseLines);
  return text;
}

template <typename Parse>
void classify(benchmark::State& state, Parse parse) {
  const std::string& text = parseCorpus();
  for (auto _ : state) benchmark::DoNotOptimize(parse(text));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kParseLines));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["records"] = static_cast<double>(Bootrom::parse(text).size());
}

void BM_Parse(benchmark::State& state) { classify(state, &Bootrom::parse); }
void BM_LiteralParse(benchmark::State& state) { classify(state, literalParse); }

// Medians of five runs each: the machine may be shared.
BENCHMARK(BM_Parse)
    ->Name("Parse/compiled_once")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LiteralParse)
    ->Name("Parse/literal")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

std::string binDirectory() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// A capture of more than 50 MB in the build folder, removed when the program ends.
class LargeCapture {
 public:
  LargeCapture() {
    path = (std::filesystem::path(binDirectory()).parent_path() /
            ("bootrom-bench-" + std::to_string(::getpid()) + ".log"))
               .string();
    std::ofstream out(path, std::ios::binary);
    ConsoleCorpus corpus(2);
    while (bytes < (50u << 20) + (4u << 20)) {
      const std::string chunk = corpus.fieldCapture(10000);
      out << chunk;
      bytes += chunk.size();
    }
    // grep reads its one expression from a file: no shell quoting of the patterns.
    expressionPath = path + ".ere";
    outputPath = path + ".out";
    std::ofstream(expressionPath) << joinedExpression() << "\n";
  }
  ~LargeCapture() {
    std::remove(path.c_str());
    std::remove(expressionPath.c_str());
    std::remove(outputPath.c_str());
  }

  // Output goes to a file: grep stops at the first match when it writes to /dev/null.
  std::string path, expressionPath, outputPath;
  std::size_t bytes = 0;

 private:
  // The thirteen patterns as one POSIX extended expression: (?: is plain grouping there,
  // and a closing bracket needs no backslash.
  static std::string joinedExpression() {
    std::string joined;
    for (const auto& entry : Bootrom::messagePatterns) {
      std::string ere = entry.second;
      for (std::size_t at; (at = ere.find("(?:")) != std::string::npos;) ere.replace(at, 3, "(");
      for (std::size_t at; (at = ere.find("\\]")) != std::string::npos;) ere.replace(at, 2, "]");
      joined += (joined.empty() ? "(" : "|(") + ere + ")";
    }
    return joined;
  }
};

const LargeCapture& largeCapture() {
  static const LargeCapture capture;
  return capture;
}

void runCommand(benchmark::State& state, const std::string& command) {
  const LargeCapture& capture = largeCapture();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(capture.bytes));
  state.counters["MB"] = static_cast<double>(capture.bytes) / 1e6;
}

void BM_Tool(benchmark::State& state) {
  const auto jobs = static_cast<unsigned>(state.range(0));
  runCommand(state, "'" + binDirectory() + "/bootrom-classify' --count --jobs " +
                        std::to_string(jobs) + " '" + largeCapture().path + "' >'" +
                        largeCapture().outputPath + "'");
  state.counters["jobs"] = jobs;
}

void BM_Grep(benchmark::State& state) {
  runCommand(state, "LC_ALL=C grep -c -E -x -f '" + largeCapture().expressionPath + "' '" +
                        largeCapture().path + "' >'" + largeCapture().outputPath + "'");
}

void toolJobs(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency())));
}

BENCHMARK(BM_Tool)
    ->Name("Tool/bootrom-classify_count")
    ->Apply(toolJobs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Grep)
    ->Name("Tool/grep_count")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
