#include "summary_merge.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "checked_count.h"
#include "exit_status.h"
#include "file_names.h"
#include "input_opening.h"
#include "memory_reserve.h"
#include "messages.h"
#include "quoted_name.h"
#include "summary_json.h"
#include "summary_session.h"

namespace bootrom_classify {

namespace {

struct MergeError {
  std::string what;
};

// A zero count from fread means the end or an error alike, so the text may be cut short; textOf
// asks ferror about a file it opened.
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
  // Asked before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw MergeError{"cannot read " + quotedName(input)};
  return text;
}

// Summaries into one, each named as messages quote it; where each capture came from, for a
// clash.
class Merging {
 public:
  explicit Merging(FleetSummary& fleet) : fleet(fleet) {}

  // Keeps the counts of every capture together within 64 bits, so that no table of the
  // merge can wrap round.
  void addCounts(const CaptureSummary& capture, const std::string& quoted) {
    try {
      addCount(counts, countTotal(capture));
    } catch (const CountOverflow& e) {
      throw MergeError{quoted + " is not a summary to merge: the " + e.what() +
                       ", with its captures and those of the summaries before it"};
    }
  }

  void add(const std::string& text, const std::string& quoted) {
    SummaryPart part;
    try {
      part = readSummaryJson(text);
    } catch (const SummaryFormatError& e) {
      throw MergeError{quoted + " is not a summary to merge: " + e.what()};
    }
    for (CaptureSummary& capture : part.captures) {
      const std::string name = capture.name;
      if (fleet.captures().count(name) == 0) addCounts(capture, quoted);
      if (fleet.add(std::move(capture)) != nullptr) {
        throw MergeError{sourceOf[name] + " and " + quoted + " both hold " + quotedName(name) +
                         " with other content (or made with other settings); nothing merged"};
      }
      sourceOf.emplace(name, quoted);
    }
    for (UnreadableInput& unreadable : part.unreadable) fleet.addUnreadable(std::move(unreadable));
    // A summary cut short stays so in the merge, its unread inputs named.
    for (const std::string& why : part.cutShort) fleet.cutShort(why);
    for (const std::string& name : part.notRead) fleet.addNotRead(name);
  }

 private:
  FleetSummary& fleet;
  std::map<std::string, std::string> sourceOf;  // capture name -> its summary, quoted
  std::uint64_t counts = 0;                     // of all the captures merged
};

// Memory ran out while the summary named `quoted` was read or merged: what was merged
// goes, and nothing is written.
int outOfMemory(FleetSummary& fleet, const std::string& quoted, std::ostream& err) {
  fleet = FleetSummary();
  err << shownMessageLine("out of memory while " + quoted +
                          " was merged; nothing is merged or written");
  return ExitStatus_Trouble;
}

}  // namespace

int mergeSummaries(const Options& options, std::FILE* standardInput, std::ostream& out,
                   std::ostream& err) {
  std::vector<std::string> folderProblems;
  const std::vector<Input> inputs =
      listInputs({options.serial, options.inputs, false, options.recursive},
                 [&](const std::string& what) { folderProblems.push_back(what); });
  FleetSummary fleet;
  const Input* reading = nullptr;
  const MemoryReserve reserve;
  try {
    if (!folderProblems.empty()) throw MergeError{folderProblems.front()};
    Merging merging(fleet);
    for (const Input& input : inputs) {
      reading = &input;
      merging.add(textOf(input, standardInput), quotedName(input));
    }
  } catch (const MergeError& e) {
    err << shownMessageLine(e.what);
    return ExitStatus_Trouble;
  } catch (const std::bad_alloc&) {
    return outOfMemory(fleet, reading ? quotedName(*reading) : std::string("the summaries"), err);
  }
  return writeSummary(fleet, options, out, err, summaryExitStatus(fleet));
}

int mergeSummaryTexts(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                      std::ostream& out, std::ostream& err) {
  FleetSummary fleet;
  std::size_t reading = 0;
  const MemoryReserve reserve;
  const auto nameOf = [&names](std::size_t i) {
    return i < names.size() ? quotedName(names[i]) : "summary " + std::to_string(i + 1);
  };
  try {
    Merging merging(fleet);
    for (; reading < texts.size(); ++reading) merging.add(texts[reading], nameOf(reading));
  } catch (const MergeError& e) {
    err << shownMessageLine(e.what);
    return ExitStatus_Trouble;
  } catch (const std::bad_alloc&) {
    return outOfMemory(
        fleet, reading < texts.size() ? nameOf(reading) : std::string("the summaries"), err);
  }
  Options options;
  options.summary = ReportFormat::Json;
  return writeSummary(fleet, options, out, err, summaryExitStatus(fleet));
}

}  // namespace bootrom_classify
