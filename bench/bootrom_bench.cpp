// Throughput of the boot-ROM classifier.
//
// Match/*: Boost.Regex against the generated line matchers, line by line (see below).
//
// Parse/*: Bootrom::parse against the literal algorithm (every pattern compiled for
// every line) on a generated field capture: most lines recognised by no pattern or by
// one.
//
// Tool/*: bootrom-classify on a generated capture of more than 50 MB, all in one run so
// that every figure has its comparison measured beside it on the same (shared) machine:
//   Tool/grep_count                  grep -c -E with one expression joining all thirteen
//                                    patterns (whole lines, C locale); rg -c -x with the
//                                    same expression is the reference x_rg of each count
//   Tool/processes/N                 N independent --count --jobs 1 processes at once, one
//                                    on each of N pieces of the capture (cut at lines)
//   Tool/count/N, text/N, jsonl/N    --count, default text, --format jsonl at --jobs N
//   Tool/report/N                    --report (the text download report) at --jobs N
//   Tool/downloads_count/N,          --count and --report on a second capture of the same
//   Tool/downloads_report/N          size made of realistic downloads (about 1,500 sessions
//                                    of a dozen files, a progress line per step, between
//                                    stretches of ordinary output); the field capture, with
//                                    a download-mode banner every 45 lines or so, is the
//                                    report's worst case
//   Tool/dense_count/N,              --count, text and --format jsonl on a third capture of
//   Tool/dense_text/N,               the same size, denser in records than the field capture
//   Tool/dense_jsonl/N               (35 % lines of no record, 20 % progress, the rest of
//                                    every type): where the output, not the matching, weighs
//   Tool/stamped_count/N,            --count and text on the field capture with a time stamp
//   Tool/stamped_text/N              in front of every line, as tio writes it
//                                    ("[2026-12-22 10:00:01.123] "); x_unstamped is the rate
//                                    in lines against the same run on the field capture
// for N = 1, 2, 4, 8 and all the cores this process may use; a count that needs more
// cores than there are is reported as skipped, with the reason. Counters: x_grep (rate
// against grep's), x_rg (against ripgrep's), x_processes (count against the processes at the same
// N), x_count (text, jsonl or report against count at the same N), each reference run beside the
// measured run in every iteration; peak_MiB, the largest resident size of one process (for
// processes/N also peak_MiB_sum, all of them together). Output goes to files, as grep
// would stop at the first match when writing to /dev/null.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bootrom.h"
#include "console_corpus.h"
#include "line_matchers.h"
#include "literal_parse.h"

namespace {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::LineMatchers;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::RecordView;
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

// Match/*: the types (as --count needs them) and the records as views (as the text and
// JSON outputs need them) of each line of a field and a dense capture, by Boost.Regex
// (Bootrom's own functions) and by the generated line matchers (the tool's fast path).
std::string denseCapture(ConsoleCorpus& corpus, std::size_t lines);

const std::vector<std::string>& matchLines(bool dense) {
  static const auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  };
  static const std::vector<std::string> field = split(ConsoleCorpus(3).fieldCapture(20000));
  static const std::vector<std::string> denser = [] {
    ConsoleCorpus corpus(3);
    return split(denseCapture(corpus, 20000));
  }();
  return dense ? denser : field;
}

template <typename Match>
void matchEach(benchmark::State& state, bool dense, Match match) {
  const std::vector<std::string>& lines = matchLines(dense);
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) match(line, found);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void BM_MatchBoost(benchmark::State& state, bool dense, bool views) {
  matchEach(state, dense, [views](const std::string& line, std::size_t& found) {
    if (views) {
      Bootrom::viewLine(line, [&found](const RecordView& r) { found += r.submatchCount + 1; });
    } else {
      Bootrom::matchTypes(line, [&found](MessageType) { ++found; });
    }
  });
}

void BM_MatchGenerated(benchmark::State& state, bool dense, bool views) {
  const LineMatchers& matchers = LineMatchers::instance();
  matchEach(state, dense, [&matchers, views](const std::string& line, std::size_t& found) {
    if (views) {
      matchers.forEachView(line, [&found](const RecordView& r) { found += r.submatchCount + 1; });
    } else {
      matchers.forEachType(line, [&found](MessageType) { ++found; });
    }
  });
}

void registerMatchBenchmarks() {
  for (const bool dense : {false, true}) {
    for (const bool views : {false, true}) {
      const std::string name =
          std::string(dense ? "dense" : "field") + (views ? "_views" : "_types");
      benchmark::RegisterBenchmark(("Match/boost/" + name).c_str(), BM_MatchBoost, dense, views)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
      benchmark::RegisterBenchmark(("Match/generated/" + name).c_str(), BM_MatchGenerated, dense,
                                   views)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
}

std::string binDirectory() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// The cores this process may run on (fewer than the machine's under taskset or a
// container's limit).
unsigned usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 1;
}

// The lines of `text`, each after a time stamp of its own a quarter second apart.
std::string stamped(const std::string& text, std::size_t& lineNumber) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  char stamp[32];
  for (std::size_t at = 0; at < text.size(); ++lineNumber) {
    const std::size_t end = text.find('\n', at) + 1;
    const std::size_t ms = lineNumber * 250;
    std::snprintf(stamp, sizeof stamp, "[2026-12-22 %02zu:%02zu:%02zu.%03zu] ", ms / 3600000 % 24,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    out.append(stamp).append(text, at, end - at);
    at = end;
  }
  return out;
}

// A capture denser in records than the field capture, of about `lines` lines: 35 % lines
// that give no record (from a field capture), 20 % progress lines, 45 % lines of a type
// picked from all thirteen.
std::string denseCapture(ConsoleCorpus& corpus, std::size_t lines) {
  const std::string field = corpus.fieldCapture(lines);
  std::vector<std::string_view> noise;
  for (std::size_t at = 0; at < field.size();) {
    const std::size_t end = field.find('\n', at) + 1;
    const std::string_view line(field.data() + at, end - at - 1);
    bool matched = false;
    Bootrom::matchTypes(line, [&](zib::telvik::quon::MessageType) { matched = true; });
    if (!matched) noise.push_back(std::string_view(field.data() + at, end - at));
    at = end;
  }
  std::mt19937 random(lines);
  const auto& types = ConsoleCorpus::patternTypes();
  std::string text;
  for (std::size_t i = 0, next = 0; i < lines; ++i) {
    const unsigned kind = random() % 100;
    if (kind < 35) {
      text += noise[next++ % noise.size()];
      continue;
    }
    text += corpus.recognised(kind < 55 ? zib::telvik::quon::MessageType_FileProgress
                                        : types[random() % types.size()]);
    text += '\n';
  }
  return text;
}

// A capture of more than 50 MB in the build folder, and on demand the same capture cut
// into pieces at line ends; all removed when the program ends. The stamped field capture
// has the lines of the field capture, each after a time stamp.
class LargeCapture {
 public:
  enum class Kind { Field, Downloads, StampedField, Dense };

  explicit LargeCapture(Kind kind)
      : base(std::filesystem::path(binDirectory()).parent_path() /
             ("bootrom-bench-" + std::to_string(::getpid()) +
              (kind == Kind::Field       ? ""
               : kind == Kind::Downloads ? "-downloads"
               : kind == Kind::Dense     ? "-dense"
                                         : "-stamped"))) {
    path = base.string() + ".log";
    std::ofstream out(path, std::ios::binary);
    ConsoleCorpus corpus(2);
    std::size_t stampedLines = 0;
    for (std::size_t fieldBytes = 0; fieldBytes < (50u << 20) + (4u << 20);) {
      std::string chunk = kind == Kind::Downloads ? corpus.downloadCapture(10000)
                          : kind == Kind::Dense   ? denseCapture(corpus, 10000)
                                                  : corpus.fieldCapture(10000);
      fieldBytes += chunk.size();
      if (kind == Kind::StampedField) chunk = stamped(chunk, stampedLines);
      out << chunk;
      bytes += chunk.size();
      lines += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    }
    // grep reads its one expression from a file: no shell quoting of the patterns.
    expressionPath = base.string() + ".ere";
    std::ofstream(expressionPath) << joinedExpression() << "\n";
  }
  ~LargeCapture() {
    removePieces();
    std::remove(path.c_str());
    std::remove(expressionPath.c_str());
  }
  LargeCapture(const LargeCapture&) = delete;
  LargeCapture& operator=(const LargeCapture&) = delete;

  // The capture in `count` pieces of about equal size, each ending at a line end.
  const std::vector<std::string>& pieces(std::size_t count) {
    if (piecePaths.size() == count) return piecePaths;
    removePieces();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t to = text.size() * (i + 1) / count;
      if (i + 1 < count) to = text.find('\n', to == 0 ? 0 : to - 1) + 1;
      piecePaths.push_back(base.string() + ".piece" + std::to_string(i));
      std::ofstream(piecePaths.back(), std::ios::binary)
          .write(text.data() + from, static_cast<long>(to - from));
      from = to;
    }
    return piecePaths;
  }

  // Where the output of the i-th process of a run goes.
  std::string outputPath(std::size_t i) const { return base.string() + ".out" + std::to_string(i); }

  std::string path, expressionPath;
  std::size_t bytes = 0;
  std::size_t lines = 0;

 private:
  void removePieces() {
    for (const std::string& piece : piecePaths) std::remove(piece.c_str());
    piecePaths.clear();
  }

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

  std::filesystem::path base;
  std::vector<std::string> piecePaths;
};

LargeCapture& largeCapture() {
  static LargeCapture capture(LargeCapture::Kind::Field);
  return capture;
}

LargeCapture& downloadsCapture() {
  static LargeCapture capture(LargeCapture::Kind::Downloads);
  return capture;
}

LargeCapture& denseCapture() {
  static LargeCapture capture(LargeCapture::Kind::Dense);
  return capture;
}

LargeCapture& stampedCapture() {
  static LargeCapture capture(LargeCapture::Kind::StampedField);
  return capture;
}

// What running some programs at once took.
struct Finished {
  double seconds = 0;     // from the first start to the last end
  double peakMiB = 0;     // the largest resident size of one of them
  double peakMiBSum = 0;  // of all of them
  std::string failure;    // empty when every one exited with 0
};

// The peak resident size of a running process so far, in MiB (VmHWM; 0 once it is gone).
// The rusage of a spawned child cannot tell it: its maximum includes the memory of the
// process that spawned it, before the exec.
double peakResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// A report's exit status gives its verdict (the field capture has failed and unfinished
// downloads): only 2, trouble, is a failure there.
bool succeeded(const std::vector<std::string>& arguments, int status) {
  const bool report = std::find(arguments.begin(), arguments.end(), "--report") != arguments.end();
  return status == 0 || (report && status != 2);
}

// This process's environment with LC_ALL=C in place of any LC_ALL, as execve takes it
// (the strings live as long as the process).
std::vector<char*> childEnvironment() {
  static const std::vector<std::string> environment = [] {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    }
    env.emplace_back("LC_ALL=C");
    return env;
  }();
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  return envp;
}

// Starts each command (argv[0] looked up on PATH, standard output to the file beside it)
// with `envp`, and gives the children started; at the first that cannot start it stops
// and says why in `failure`.
std::vector<pid_t> spawnAll(
    const std::vector<std::pair<std::vector<std::string>, std::string>>& commands,
    std::vector<char*>& envp, std::string& failure) {
  std::vector<pid_t> children;
  for (const auto& [arguments, output] : commands) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      failure = "cannot start " + arguments[0] + ": " + std::strerror(error);
      break;
    }
    children.push_back(pid);
  }
  return children;
}

// Starts every command at once (see spawnAll; LC_ALL=C, outputs removed afterwards) and
// waits for all, reading their peak memory every millisecond meanwhile (the peak of a run
// is held while its batches are in work, not at its end).
Finished runAtOnce(const std::vector<std::pair<std::vector<std::string>, std::string>>& commands) {
  std::vector<char*> envp = childEnvironment();
  Finished finished;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<pid_t> children = spawnAll(commands, envp, finished.failure);
  std::vector<double> peaks(children.size(), 0.0);
  std::atomic<bool> allEnded{false};
  std::thread sampler([&] {
    while (!allEnded) {
      for (std::size_t i = 0; i < children.size(); ++i) {
        peaks[i] = std::max(peaks[i], peakResidentMiB(children[i]));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (waitpid(children[i], &status, 0) < 0 || !WIFEXITED(status) ||
        !succeeded(commands[i].first, WEXITSTATUS(status))) {
      finished.failure = "failed: " + commands.front().first[0];
    }
  }
  finished.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  allEnded = true;
  sampler.join();
  // Untimed: the next run then neither truncates this output nor waits for its pages.
  for (const auto& command : commands) std::remove(command.second.c_str());
  for (const double peak : peaks) {
    finished.peakMiB = std::max(finished.peakMiB, peak);
    finished.peakMiBSum += peak;
  }
  return finished;
}

// Programs to run at once: each one's arguments and the file for its standard output.
using Run = std::vector<std::pair<std::vector<std::string>, std::string>>;

std::string toolPath() { return binDirectory() + "/bootrom-classify"; }

Run grepRun(const LargeCapture& capture = largeCapture()) {
  return {{{"grep", "-c", "-E", "-x", "-f", capture.expressionPath, capture.path},
           capture.outputPath(0)}};
}

// ripgrep with the same expression (whole lines, C locale): the fastest peer here.
Run rgRun(const LargeCapture& capture = largeCapture()) {
  return {{{"rg", "-c", "-x", "-f", capture.expressionPath, capture.path}, capture.outputPath(1)}};
}

Run processesRun(unsigned count) {
  Run run;
  const std::vector<std::string>& pieces = largeCapture().pieces(count);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    run.push_back(
        {{toolPath(), "--count", "--jobs", "1", pieces[i]}, largeCapture().outputPath(i)});
  }
  return run;
}

Run toolRun(const std::string& format, unsigned jobs, const LargeCapture& capture) {
  std::vector<std::string> arguments = {toolPath(), "--jobs", std::to_string(jobs)};
  if (format == "count") arguments.push_back("--count");
  if (format == "jsonl") arguments.insert(arguments.end(), {"--format", "jsonl"});
  if (format == "report") arguments.push_back("--report");
  arguments.push_back(capture.path);
  return {{arguments, capture.outputPath(0)}};
}

// Times `subject` in each iteration and reports its rates and peak memory. Each reference
// runs right beside it in the same iteration (before it in every other iteration), so
// that each ratio compares two runs a moment apart: the machine's load changes over the
// seconds that a whole benchmark takes.
void measure(benchmark::State& state, const Run& subject,
             const std::map<std::string, Run>& references,
             const LargeCapture& capture = largeCapture()) {
  double peakMiB = 0, peakMiBSum = 0;
  std::map<std::string, double> ratioSums;
  bool referencesFirst = false;
  for (auto _ : state) {
    std::map<std::string, double> referenceSeconds;
    const auto runReferences = [&] {
      for (const auto& [counter, run] : references)
        referenceSeconds[counter] = runAtOnce(run).seconds;
    };
    if (referencesFirst) runReferences();
    const Finished finished = runAtOnce(subject);
    if (!referencesFirst) runReferences();
    referencesFirst = !referencesFirst;
    if (!finished.failure.empty()) {
      state.SkipWithError(finished.failure.c_str());
      return;
    }
    state.SetIterationTime(finished.seconds);
    peakMiB = std::max(peakMiB, finished.peakMiB);
    peakMiBSum = std::max(peakMiBSum, finished.peakMiBSum);
    // Rates in the same bytes: the ratio of rates is the inverse ratio of the times.
    for (const auto& [counter, seconds] : referenceSeconds) {
      ratioSums[counter] += seconds / finished.seconds;
    }
  }
  const auto iterations = static_cast<std::int64_t>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<std::int64_t>(capture.bytes));
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(capture.lines));
  state.counters["peak_MiB"] = peakMiB;
  if (subject.size() > 1) state.counters["peak_MiB_sum"] = peakMiBSum;
  for (const auto& [counter, sum] : ratioSums) {
    state.counters[counter] = sum / static_cast<double>(iterations);
  }
}

void BM_Grep(benchmark::State& state) { measure(state, grepRun(), {}); }

void BM_Processes(benchmark::State& state, unsigned count) {
  measure(state, processesRun(count), {{"x_grep", grepRun()}});
}

void BM_Tool(benchmark::State& state, const std::string& format, unsigned jobs) {
  std::map<std::string, Run> references = {{"x_grep", grepRun()}};
  if (format == "count") {
    references["x_processes"] = processesRun(jobs);
    references["x_rg"] = rgRun();
  } else {
    references["x_count"] = toolRun("count", jobs, largeCapture());
  }
  measure(state, toolRun(format, jobs, largeCapture()), references);
}

// On another capture: count against grep, any other output against count.
void measureOn(benchmark::State& state, LargeCapture& capture, const std::string& format,
               unsigned jobs) {
  std::map<std::string, Run> references;
  if (format == "count") {
    references = {{"x_grep", grepRun(capture)}, {"x_rg", rgRun(capture)}};
  } else {
    references = {{"x_count", toolRun("count", jobs, capture)}};
  }
  measure(state, toolRun(format, jobs, capture), references, capture);
}

// The capture of realistic downloads.
void BM_Downloads(benchmark::State& state, const std::string& format, unsigned jobs) {
  measureOn(state, downloadsCapture(), format, jobs);
}

// The capture dense in records.
void BM_Dense(benchmark::State& state, const std::string& format, unsigned jobs) {
  measureOn(state, denseCapture(), format, jobs);
}

// The stamped field capture against the field capture, in the same output at the same jobs.
void BM_Stamped(benchmark::State& state, const std::string& format, unsigned jobs) {
  LargeCapture& capture = stampedCapture();
  measure(state, toolRun(format, jobs, capture),
          {{"x_unstamped", toolRun(format, jobs, largeCapture())}}, capture);
}

void BM_NeedsMoreCores(benchmark::State& state, unsigned jobs, unsigned cores) {
  const std::string why = std::to_string(jobs) + " jobs need " + std::to_string(jobs) +
                          " cores; this process may use " + std::to_string(cores);
  for (auto _ : state) state.SkipWithError(why.c_str());
}

void registerToolBenchmarks() {
  const unsigned cores = usableCores();
  benchmark::AddCustomContext("usable cores", std::to_string(cores));
  std::vector<unsigned> curve = {1, 2, 4, 8};
  if (std::find(curve.begin(), curve.end(), cores) == curve.end()) curve.push_back(cores);
  std::sort(curve.begin(), curve.end());
  const auto timed = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  };
  timed(benchmark::RegisterBenchmark("Tool/grep_count", BM_Grep));
  for (const unsigned jobs : curve) {
    const std::string n = std::to_string(jobs);
    if (jobs > cores) {
      benchmark::RegisterBenchmark(("Tool/count/" + n).c_str(), BM_NeedsMoreCores, jobs, cores)
          ->Iterations(1);
      continue;
    }
    timed(benchmark::RegisterBenchmark(("Tool/processes/" + n).c_str(), BM_Processes, jobs));
    for (const char* format : {"count", "text", "jsonl", "report"}) {
      timed(benchmark::RegisterBenchmark(("Tool/" + std::string(format) + "/" + n).c_str(), BM_Tool,
                                         std::string(format), jobs));
    }
    for (const char* format : {"count", "report"}) {
      timed(
          benchmark::RegisterBenchmark(("Tool/downloads_" + std::string(format) + "/" + n).c_str(),
                                       BM_Downloads, std::string(format), jobs));
    }
    for (const char* format : {"count", "text", "jsonl"}) {
      timed(benchmark::RegisterBenchmark(("Tool/dense_" + std::string(format) + "/" + n).c_str(),
                                         BM_Dense, std::string(format), jobs));
    }
    for (const char* format : {"count", "text"}) {
      timed(benchmark::RegisterBenchmark(("Tool/stamped_" + std::string(format) + "/" + n).c_str(),
                                         BM_Stamped, std::string(format), jobs));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerMatchBenchmarks();
  registerToolBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
