// Fuzzed captures through the whole of bootrom-classify, in-process: the first byte picks
// the mode (records as text or JSON Lines, counts, each form of the report) and the line
// mode, the rest is the capture on standard input (in a file for the JUnit report, which
// reads a session's lines again from it). A finding is a crash, a sanitizer report, an
// exit status outside the documented ones, JSON that does not parse, a JUnit document
// with a control byte or not closed, or output that differs between one job and three
// (the output is the same for any number of jobs).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "mav_control.h"
#include "run_in_process.h"

namespace {

using bootrom_classify::testing::runInProcess;
using bootrom_classify::testing::ToolRun;

[[noreturn]] void finding(const std::string& what, const ToolRun& run) {
  std::fprintf(stderr, "finding: %s\nexit %d\nstderr:\n%s\n", what.c_str(), run.status,
               run.err.c_str());
  std::abort();
}

std::vector<std::string> optionsFor(std::uint8_t choice) {
  static const std::vector<std::vector<std::string>> modes = {
      {},
      {"--format", "jsonl"},
      {"--count"},
      {"--count", "--format", "jsonl"},
      {"--report", "text"},
      {"--report", "json"},
      {"--report", "html"},
      {"--max-line", "64"},
      {"--report", "junit"},
  };
  std::vector<std::string> options = modes[choice % modes.size()];
  if (choice & 0x08) options.insert(options.end(), {"--lines", "exact"});
  if (choice & 0x10) options.insert(options.end(), {"--prefix", "none"});
  // A form of the user's, taken off behind an arrival stamp too.
  if (choice & 0x20) options.insert(options.end(), {"--prefix", "(?<time>[\\d:]+)?<\\d+>[^:]*: "});
  return options;
}

void checkJson(const ToolRun& run, bool lines) {
  if (!lines) {
    if (!nlohmann::json::accept(run.out)) finding("the JSON report does not parse", run);
    return;
  }
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (!nlohmann::json::accept(line)) finding("a JSON line does not parse: " + line, run);
  }
}

// Every byte from the capture that XML cannot carry is escaped; the document is closed.
void checkJunit(const ToolRun& run) {
  for (const char c : run.out) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
      finding("a control byte in the JUnit report", run);
    }
  }
  const std::string end = "</testsuites>\n";
  if (run.out.size() < end.size() ||
      run.out.compare(run.out.size() - end.size(), end.size(), end)) {
    finding("the JUnit report is not closed", run);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    mav::setOutput("off");
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  std::vector<std::string> options = optionsFor(data[0]);
  std::string capture(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool junit = options.size() >= 2 && options[1] == "junit";
  // One file for the process, removed when it ends.
  static const struct CaptureFile {
    std::string path;
    ~CaptureFile() { std::remove(path.c_str()); }
  } captureFile{[] {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/bootrom_classify_fuzz_" +
           std::to_string(static_cast<long>(::getpid())) + ".log";
  }()};
  const std::string& file = captureFile.path;
  if (junit) {
    std::ofstream(file, std::ios::binary) << capture;
    capture.clear();
    options.push_back(file);
  }
  std::vector<std::string> oneJob = options, threeJobs = options;
  oneJob.insert(oneJob.end(), {"--jobs", "1"});
  threeJobs.insert(threeJobs.end(), {"--jobs", "3"});
  const ToolRun one = runInProcess(oneJob, capture);
  if (one.status < 0 || one.status > 5) finding("an exit status outside 0 to 5", one);
  bool json = false, lines = false;
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i + 1] == "jsonl") json = lines = true;
    if (options[i] == "--report" && options[i + 1] == "json") json = true;
  }
  if (json) checkJson(one, lines);
  if (junit) checkJunit(one);
  const ToolRun three = runInProcess(threeJobs, capture);
  if (three.out != one.out || three.status != one.status) {
    finding("one job and three give different output", three);
  }
  return 0;
}
