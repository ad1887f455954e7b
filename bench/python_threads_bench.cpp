// The Python package's classifier in Python threads: bootrom.parse on the same capture
// cut into N shares, each parsed by a thread of its own, against the same work in
// one thread. Since the C++ work runs without the GIL, N threads take about 1/N of the time
// on N free cores; holding the GIL they would take the time of one.
//
// Runs an embedded interpreter (Debian's, the package's own) that imports the package from
// the build tree.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <cstddef>
#include <exception>
#include <iostream>
#include <string>

#include "console_corpus.h"

namespace py = pybind11;

namespace {

using zib::telvik::quon::testing::ConsoleCorpus;

// Two captures of about 24 MB, long enough that a thread's start costs nothing beside them:
// a field capture (a record every two or three lines: making the records' Python objects,
// which needs the GIL, is much of the work) and a download capture (downloads between long
// stretches of the engine's ordinary output: classifying is most of it).
const std::string& capture(std::int64_t kind) {
  static const std::string field = ConsoleCorpus(42).fieldCapture(400000);
  static const std::string download = ConsoleCorpus(42).downloadCapture(400000);
  return kind == 0 ? field : download;
}

constexpr const char* kWork = R"(
import threading, bootrom

def shares_of(text, threads):
    lines = text.split(b"\n")
    step = -(-len(lines) // threads)
    return [b"\n".join(lines[i:i + step]) for i in range(0, len(lines), step)]

def parse_in_threads(shares):
    counts = [0] * len(shares)
    def work(i):
        counts[i] = len(bootrom.parse(shares[i]))
    started = [threading.Thread(target=work, args=(i,)) for i in range(len(shares))]
    for t in started: t.start()
    for t in started: t.join()
    return sum(counts)
)";

void BM_PythonThreadsParse(benchmark::State& state) {
  const py::gil_scoped_acquire gil;
  py::module_::import("sys").attr("path").attr("insert")(0, KELS_PYTHON_PATH);
  py::dict scope;
  py::exec(kWork, scope);
  // The shares are cut before the clock runs: only parsing them in threads is timed.
  const py::object shares = scope["shares_of"](py::bytes(capture(state.range(1))), state.range(0));
  const py::object parseInThreads = scope["parse_in_threads"];
  std::size_t records = 0;
  for (auto _ : state) {
    records = parseInThreads(shares).cast<std::size_t>();
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * capture(state.range(1)).size()));
}
BENCHMARK(BM_PythonThreadsParse)
    ->ArgNames({"threads", "download"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  try {
    const py::scoped_interpreter python;
    capture(0);
    capture(1);
    // The benchmarks take the GIL themselves.
    const py::gil_scoped_release released;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    // The package not importable, or Python raised: say so instead of terminating.
    std::cerr << "python_threads_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
