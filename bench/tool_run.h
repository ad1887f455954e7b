// The command-line tool run as a user runs it, for the benchmarks that compare whole
// runs: its wall time and its own peak resident size (under /usr/bin/time, whose %M is
// the tool's peak; a child's ru_maxrss from wait4 would carry this process's peak over
// exec). Standard output and error go to /dev/null. POSIX only.
//
//   const ToolRun run = runTool({BOOTROM_CLASSIFY_PATH, "--count", capture});
//   if (!run.ok) state.SkipWithError("the tool failed");
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct ToolRun {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;  // it ran and gave no trouble (exit status other than 2)
};

inline ToolRun runTool(const std::vector<std::string>& tool) {
  const std::string peakFile = "/tmp/bench_tool_peak." + std::to_string(::getpid());
  std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  arguments.insert(arguments.end(), tool.begin(), tool.end());
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  ToolRun run;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream peak(peakFile);
  double kib = 0;
  for (std::string line; std::getline(peak, line);) {
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') kib = std::stod(line);
  }
  std::remove(peakFile.c_str());
  run.peakMiB = kib / 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) != 2 && kib > 0;
  return run;
}
