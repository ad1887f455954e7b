#include "summary_merge.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "exit_status.h"
#include "file_names.h"
#include "input_opening.h"
#include "messages.h"
#include "quoted_name.h"
#include "summary_json.h"
#include "summary_session.h"

namespace bootrom_classify {

namespace {

struct MergeError {
  std::string what;
};

std::string readWhole(std::FILE* file) {
  std::string text;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

std::string textOf(const Input& input, std::FILE* standardInput) {
  if (input.kind == Input::Kind::StandardInput) return readWhole(standardInput);
  std::FILE* file = openFile(input.path, "rb");
  if (file == nullptr) {
    throw MergeError{"cannot open " + quotedName(input) + ": " + std::strerror(errno)};
  }
  std::string text = readWhole(file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw MergeError{"cannot read " + quotedName(input)};
  return text;
}

// Each summary's captures into `fleet`; where each came from, for a clash.
void mergeInto(FleetSummary& fleet, const std::vector<Input>& inputs, std::FILE* standardInput) {
  std::map<std::string, std::string> sourceOf;  // capture name -> the summary it came from
  for (const Input& input : inputs) {
    SummaryPart part;
    try {
      part = readSummaryJson(textOf(input, standardInput));
    } catch (const SummaryFormatError& e) {
      throw MergeError{quotedName(input) + " is not a summary to merge: " + e.what()};
    }
    for (CaptureSummary& capture : part.captures) {
      const std::string name = capture.name;
      if (fleet.add(std::move(capture)) != nullptr) {
        throw MergeError{quotedName(sourceOf[name]) + " and " + quotedName(input) + " both hold " +
                         quotedName(name) +
                         " with other content (or made with other settings); nothing merged"};
      }
      sourceOf.emplace(name, input.name);
    }
    for (UnreadableInput& unreadable : part.unreadable) fleet.addUnreadable(std::move(unreadable));
  }
}

}  // namespace

int mergeSummaries(const Options& options, std::FILE* standardInput, std::ostream& out,
                   std::ostream& err) {
  std::vector<std::string> folderProblems;
  const std::vector<Input> inputs =
      listInputs({options.serial, options.inputs, false, options.recursive},
                 [&](const std::string& what) { folderProblems.push_back(what); });
  FleetSummary fleet;
  try {
    if (!folderProblems.empty()) throw MergeError{folderProblems.front()};
    mergeInto(fleet, inputs, standardInput);
  } catch (const MergeError& e) {
    err << shownMessageLine(e.what);
    return ExitStatus_Trouble;
  }
  return writeSummary(fleet, options, out, err, summaryExitStatus(fleet));
}

}  // namespace bootrom_classify
