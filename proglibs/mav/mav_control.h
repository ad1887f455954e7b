// Host-side controls of the logging stand-in: its settings, and what it saw.
//
// Settings start from the environment when the library loads (see the README):
//   MAV_TRACE=1,2 | all   trace levels that are on (default: none)
//   MAV_LOG=FILE | off    where records go (default: standard error)
//   MAV_FATAL_EXIT=1      a fatal diagnostic ends the process (default: it returns)
//
// Tests observe the library through a Recorder, which captures every call in order,
// with its arguments and its calling thread, for as long as it lives:
//
//   mav::Recorder recorder;
//   ... run code that logs ...
//   EXPECT_EQ(recorder.records().size(), 1u);
//
// A listener sees each finished record as it is written, on the writing thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mav_log.h"

namespace mav {

enum class Function { TraceEnabled, TrcMsg, TrcLog, SdsFatal, SdsLog };

ORX_MAV_API const char* functionName(Function f);

// One call of one of the five functions. Fields that the function does not take stay
// at their defaults; `text` is the formatted message (mav_trc_msg, mav_sds_fatal) or
// the message that a log call received.
struct Call {
  Function function{};
  int level = 0;     // trace_enabled
  int severity = 0;  // mav_sds_fatal
  int code = 0;      // mav_sds_fatal
  int result = 0;    // trace_enabled
  std::string format;
  std::string text;
  std::string file;
  int line = 0;
  std::string functionName;
  std::string domain;
  std::thread::id thread;
};

// One written record: a trace record (mav_trc_log) or a fatal diagnostic (mav_sds_log).
struct Record {
  enum class Kind { Trace, Fatal };
  Kind kind{};
  int level = 0;     // trace records: the level of the message's enabling test
  int severity = 0;  // fatal diagnostics: mav_sds_fatal's two integers
  int code = 0;
  std::string domain;
  std::string function;
  std::string file;
  int line = 0;
  std::string message;
  std::thread::id thread;
};

// The one readable line the library writes for a record (without the line feed).
ORX_MAV_API std::string formatRecord(const Record& record);

ORX_MAV_API void setTraceLevels(const std::vector<int>& levels);
ORX_MAV_API void setAllTraceLevels(bool on);
ORX_MAV_API void setFatalEndsProcess(bool on);
// Where records are written: a file path, "-" for standard error, "off" for nowhere.
ORX_MAV_API bool setOutput(const std::string& where);
// Where records are written now, as setOutput names it: from MAV_LOG until a host sets
// it. A host that shows the records itself turns off only standard error ("-"), so that
// a file the settings name still receives them.
ORX_MAV_API std::string outputSetting();
// Parses "1,2" or "all"; false for anything else.
ORX_MAV_API bool parseTraceLevels(const std::string& text, std::vector<int>& levels, bool& all);

class ORX_MAV_API Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::vector<Call> calls() const;
  std::vector<Record> records() const;
  void clear();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

using Listener = std::function<void(const Record&)>;

// Keeps a listener registered for as long as it lives.
class ORX_MAV_API ListenerRegistration {
 public:
  explicit ListenerRegistration(Listener listener);
  ~ListenerRegistration();
  ListenerRegistration(const ListenerRegistration&) = delete;
  ListenerRegistration& operator=(const ListenerRegistration&) = delete;

 private:
  std::size_t id_;
};

}  // namespace mav
