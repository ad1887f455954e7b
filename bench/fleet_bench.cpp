// The fleet summary of a folder of 2,000 generated captures through bootrom-classify on
// all cores against python3 -m bootrom.fleet on Dask with as many single-threaded worker
// processes, all on 127.0.0.1 and as whole runs of the programs, each iteration running
// every variant once so that the ratios come from the same moments of a noisy machine:
//
// - cli: bootrom-classify --summary json -r FOLDER (the reference);
// - local: bootrom.fleet starting and stopping its own LocalCluster (the manual time);
// - running: bootrom.fleet --scheduler on a dask-scheduler and dask-worker started once;
// - one_per_capture: the same with one task per capture (2,000 in place of four per
//   worker), whose extra time over `running` divided by the extra tasks is the per-task
//   overhead;
// - fixed: bootrom.fleet --scheduler on one capture: interpreter, Dask's import, the
//   connection, listing, writing;
// - merge: bootrom-classify --merge of the whole summary, the work of the tree's last
//   merge, which no number of machines shares.
//
// Counters: x_cli (local / cli), running_x_cli, merge_x_cli, fixed_x_cli,
// task_overhead_ms, cli_s, and machines_to_beat: the k at which a cluster of k such
// machines would beat one machine's CLI if the rest of `running` split evenly over them:
// fixed + merge + (running - fixed - merge) / k < cli (infinite when fixed + merge alone
// take longer than the CLI). The captures are made once in the temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "console_corpus.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using zib::telvik::quon::testing::ConsoleCorpus;

constexpr int kCaptures = 2000;
constexpr std::size_t kLinesEach = 2000;
const char* const kPython = "/usr/bin/python3";

fs::path folderOfCaptures() {
  fs::path folder = fs::temp_directory_path() / "fleet_bench_captures";
  const fs::path made = folder.string() + ".made";  // beside it: not a capture
  if (!fs::exists(made)) {
    fs::remove_all(folder);
    for (int i = 0; i < kCaptures; ++i) {
      const fs::path path =
          folder / ("station-" + std::to_string(i % 10)) / ("engine-" + std::to_string(i) + ".log");
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary)
          << ConsoleCorpus(static_cast<std::uint32_t>(i)).downloadCapture(kLinesEach);
    }
    std::ofstream(made) << "made\n";
  }
  return folder;
}

// A program started in the background (output to /dev/null), ended by SIGTERM.
class Background {
 public:
  explicit Background(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid == 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  pid_t pid = 0;
};

// A dask-scheduler and `workers` single-threaded dask-worker processes on 127.0.0.1, ready.
class RunningCluster {
 public:
  explicit RunningCluster(unsigned workers)
      : addressFile(fs::temp_directory_path() / "fleet_bench_scheduler.json"),
        scheduler(schedulerCommand(addressFile)) {
    for (int tries = 0; tries < 300 && address.empty(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::stringstream text;
      text << std::ifstream(addressFile).rdbuf();
      const std::string all = text.str();
      const std::size_t at = all.find("tcp://");
      if (at != std::string::npos) address = all.substr(at, all.find('"', at) - at);
    }
    if (address.empty()) return;
    worker = std::make_unique<Background>(std::vector<std::string>{
        kPython, "-m", "distributed.cli.dask_worker", address, "--nworkers",
        std::to_string(workers), "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard",
        "--dashboard-address", "127.0.0.1:0"});
    const std::string waitForWorkers =
        "import sys; from distributed import Client; "
        "Client(sys.argv[1], timeout=60).wait_for_workers(int(sys.argv[2]), 120)";
    ready = runTool({kPython, "-c", waitForWorkers, address, std::to_string(workers)}).ok;
  }
  ~RunningCluster() {
    worker.reset();
    fs::remove(addressFile);
  }

  fs::path addressFile;
  Background scheduler;
  std::unique_ptr<Background> worker;
  std::string address;
  bool ready = false;

 private:
  static std::vector<std::string> schedulerCommand(const fs::path& file) {
    fs::remove(file);
    return {kPython,
            "-m",
            "distributed.cli.dask_scheduler",
            "--host",
            "127.0.0.1",
            "--port",
            "0",
            "--no-dashboard",
            "--dashboard-address",
            "127.0.0.1:0",
            "--scheduler-file",
            file.string()};
  }
};

std::vector<std::string> fleet(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {
      kPython, "-m", "bootrom.fleet", "--summary", "json", "-o", "/tmp/fleet_bench_dask.json"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

void BM_FleetSummary(benchmark::State& state) {
  ::setenv("PYTHONPATH", KELS_PYTHON_PATH, 1);
  const std::string folder = folderOfCaptures().string();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::string workers = std::to_string(cores);
  RunningCluster cluster(cores);
  if (!cluster.ready) {
    state.SkipWithError("the dask-scheduler and its workers did not start");
    return;
  }
  const std::string oneCapture = folder + "/station-0/engine-0.log";
  double cli = 0, local = 0, running = 0, perCapture = 0, fixed = 0, merge = 0;
  for (auto _ : state) {
    const ToolRun reference = runTool({BOOTROM_CLASSIFY_PATH, "--summary", "json", "-o",
                                       "/tmp/fleet_bench_cli.json", "-r", folder});
    const ToolRun own = runTool(fleet({"--workers", workers, folder}));
    const ToolRun onCluster = runTool(fleet({"--scheduler", cluster.address, folder}));
    const ToolRun manyTasks = runTool(
        fleet({"--scheduler", cluster.address, "--partitions", std::to_string(kCaptures), folder}));
    const ToolRun least = runTool(fleet({"--scheduler", cluster.address, oneCapture}));
    const ToolRun lastMerge =
        runTool({BOOTROM_CLASSIFY_PATH, "--merge", "--summary", "json", "-o",
                 "/tmp/fleet_bench_merged.json", "/tmp/fleet_bench_cli.json"});
    if (!reference.ok || !own.ok || !onCluster.ok || !manyTasks.ok || !least.ok || !lastMerge.ok) {
      state.SkipWithError("a run failed");
      break;
    }
    state.SetIterationTime(own.seconds);
    cli += reference.seconds;
    local += own.seconds;
    running += onCluster.seconds;
    perCapture += manyTasks.seconds;
    fixed += least.seconds;
    merge += lastMerge.seconds;
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0 || cli == 0) return;
  // Four tasks per worker and the merges over them, against 2,000 and theirs.
  const auto tasksOf = [](double leaves) {
    double all = leaves;
    for (double level = leaves; level > 1; level = std::ceil(level / 8))
      all += std::ceil(level / 8);
    return all;
  };
  const double extraTasks = tasksOf(kCaptures) - tasksOf(4.0 * cores);
  state.counters["x_cli"] = local / cli;
  state.counters["running_x_cli"] = running / cli;
  state.counters["task_overhead_ms"] = 1000 * (perCapture - running) / n / extraTasks;
  state.counters["cli_s"] = cli / n;
  state.counters["fixed_x_cli"] = fixed / cli;
  state.counters["merge_x_cli"] = merge / cli;
  state.counters["machines_to_beat"] = cli > fixed + merge
                                           ? (running - fixed - merge) / (cli - fixed - merge)
                                           : std::numeric_limits<double>::infinity();
  state.counters["workers"] = cores;
  std::remove("/tmp/fleet_bench_cli.json");
  std::remove("/tmp/fleet_bench_dask.json");
  std::remove("/tmp/fleet_bench_merged.json");
}
BENCHMARK(BM_FleetSummary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
