// How the rest of a run follows classification, without classification knowing who
// listens: onInput hears of each input before its records (its name and whether it is
// live), onRecord gets every record on the writing thread in input order, with its input,
// physical line number and time stamp, and onProblem each trouble of the run as it is
// written to standard error. Work on the records that is worth sharing across the threads
// goes to a RecordFollower instead. onProgress hears, on the writing thread in input
// order, what each batch of a live input added to what has been read of it (after
// decoding: UTF-16 counts as its UTF-8). onGap hears, on the writing thread in input order
// (after every record read before it), of a time that a live input was away (a serial
// port with --reconnect): once when it goes, once when it is back.
//
//   ToolHooks hooks;
//   hooks.onRecord = [&](const std::string& input, std::uint64_t line, const TimeStamp*,
//                        const ParsedMessage& record) { ... };
//   runClassifyTool(argc, argv, stdin, out, err, hooks);
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "input_progress.h"
#include "parsed_message.h"
#include "record_view.h"
#include "tapped_source.h"
#include "time_stamp.h"

namespace bootrom_classify {

// Classifies one line into records; Bootrom::parseLine unless a test puts another.
using LineClassifier =
    std::function<void(std::string_view line, std::list<zib::telvik::quon::ParsedMessage>&)>;

// An input as the run meets it. `name` is the name in messages and in the "file" key
// ("(standard input)" for standard input); `live` is true where bytes arrive as they are
// written (pipe, terminal, socket, serial port, followed file).
struct InputInfo {
  const std::string& name;
  bool live;
};

// `time` is null when the line carried no time stamp.
using RecordHook =
    std::function<void(const std::string& input, std::uint64_t line, const TimeStamp* time,
                       const zib::telvik::quon::ParsedMessage& record)>;
using InputHook = std::function<void(const InputInfo&)>;
using ProgressHook = std::function<void(const InputProgress& batch)>;

// Trouble met while classifying: `input` is the name of the input it concerns (empty for
// the run's own, such as a folder that cannot be read), `line` its line (0: not of one
// line), `message` what the tool writes on standard error after its own name.
struct ProblemInfo {
  std::string_view input;
  std::uint64_t line;
  std::string_view message;
  bool outOfMemory = false;  // memory ran out: what came after it was not read
};
using ProblemHook = std::function<void(const ProblemInfo&)>;

// A time that the input was away: from `went` to `until` by the wall clock, `seconds` long;
// `line` is the line its next byte has. `back` is false when the run was stopped while
// the input was waited for. With `over` false the input has just gone: `until`,
// `seconds` and `back` are not known yet.
struct InputGap {
  std::string_view input;
  std::uint64_t line;
  std::chrono::system_clock::time_point went;
  std::chrono::system_clock::time_point until;
  double seconds;
  bool back;
  bool over;
};
using GapHook = std::function<void(const InputGap&)>;

// What an input that was opened came to, once it has been read to its end (or the run
// was stopped), after its last record and its problems.
struct InputTotals {
  std::string_view input;
  std::uint64_t lines;
  std::uint64_t records;
};
using InputEndHook = std::function<void(const InputTotals&)>;

// Follows the records batch by batch: the records of each batch go, in order, to a part
// of their own on the thread that classifies the batch, and the parts reach take() on the
// writing thread in input order (a part per batch, also for a batch without records). A
// record's view, and the time, last only as long as the call.
class RecordFollower {
 public:
  class Part {
   public:
    virtual ~Part() = default;
    virtual void add(std::uint64_t line, const TimeStamp* time,
                     const zib::telvik::quon::RecordView& record) = 0;
  };
  virtual ~RecordFollower() = default;
  // Called on any thread, by several at once.
  virtual std::unique_ptr<Part> newPart() const = 0;
  // Called on the writing thread, in input order.
  virtual void take(std::unique_ptr<Part> part) = 0;
};

struct ToolHooks {
  LineClassifier classify;
  RecordHook onRecord;
  InputHook onInput;
  ProblemHook onProblem;
  ProgressHook onProgress;  // live inputs only
  GapHook onGap;            // live inputs only
  InputEndHook onInputEnd;
  // Called as each input is opened: a tap on all its bytes as read (below decompression).
  std::function<ByteTap()> tapEach;
  RecordFollower* follower = nullptr;  // not owned
  // A summary's inputs named by relative paths are opened in this folder, their names kept
  // as given (a run for a machine whose working folder it is); empty: opened as named.
  std::string inputsFolder;
};

}  // namespace bootrom_classify
