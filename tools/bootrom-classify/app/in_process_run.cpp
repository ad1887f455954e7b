#include "in_process_run.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "classify_tool.h"
#include "messages.h"
#include "summary_merge.h"

namespace bootrom_classify {

namespace {

// The options for `jobs`, then the paths after "--", so that no path is taken for an option.
std::vector<std::string> withPaths(std::vector<std::string> arguments, unsigned jobs,
                                   const std::vector<std::string>& paths) {
  // For example {"--count"} with 2 jobs and the path "-x.log" becomes --count --jobs 2 -- -x.log.
  arguments.insert(arguments.end(), {"--jobs", std::to_string(jobs), "--"});
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  return arguments;
}

// The same, each path that is a folder given as -r gives it (its value joined to the
// option, so that a name opening with "-" stays a name).
std::vector<std::string> withFolders(std::vector<std::string> arguments, unsigned jobs,
                                     const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error)) {
      arguments.push_back("--recursive=" + path);
    } else {
      files.push_back(path);
    }
  }
  return withPaths(std::move(arguments), jobs, files);
}

// The tool on `arguments`, its standard output written to `out`.
InProcessRun runWritingTo(std::ostream& out, const std::vector<std::string>& arguments,
                          const ToolHooks& hooks, std::FILE* standardInput = stdin) {
  std::vector<const char*> argv{kToolName};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  std::ostringstream err;
  InProcessRun run;
  run.status = runClassifyTool(static_cast<int>(argv.size() - 1), argv.data(), standardInput, out,
                               err, hooks);
  run.messages = err.str();
  return run;
}

}  // namespace

InProcessRun runInProcess(const std::vector<std::string>& arguments, const ToolHooks& hooks,
                          std::FILE* standardInput) {
  std::ostringstream out;
  InProcessRun run = runWritingTo(out, arguments, hooks, standardInput);
  run.output = out.str();
  return run;
}

InProcessRun jsonReportOf(const std::vector<std::string>& paths, unsigned jobs,
                          const ToolHooks& hooks) {
  return runInProcess(withFolders({"--report", "json"}, jobs, paths), hooks);
}

InProcessRun jsonReportInto(std::ostream& output, const std::vector<std::string>& paths,
                            unsigned jobs, const ToolHooks& hooks) {
  return runWritingTo(output, withFolders({"--report", "json"}, jobs, paths), hooks);
}

InProcessRun jsonSummaryOf(const std::vector<std::string>& paths, unsigned jobs,
                           const ToolHooks& hooks) {
  return runInProcess(withFolders({"--summary", "json"}, jobs, paths), hooks);
}

InProcessRun mergedSummaryOf(const std::vector<std::string>& texts,
                             const std::vector<std::string>& names) {
  std::ostringstream out;
  std::ostringstream err;
  InProcessRun run;
  run.status = mergeSummaryTexts(texts, names, out, err);
  run.output = out.str();
  run.messages = err.str();
  return run;
}

InProcessRun recordsOf(const std::string& path, unsigned jobs, const ToolHooks& hooks) {
  return runInProcess(withPaths({"--count"}, jobs, {path}), hooks);
}

}  // namespace bootrom_classify
