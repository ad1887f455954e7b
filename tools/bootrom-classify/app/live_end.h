// LiveEnd ends a live run with --report on its own: as soon as its download is over
// (--until-verdict: DownloadReport::downloadOver, the settle time measured here) or once
// its time limit has passed (--timeout). A thread of its own looks at the model every
// kLook under the report session's lock, so that the run ends without a new byte, and
// ends it as Ctrl-C would, through the run's own RunEnd: the run's sources stop waiting,
// what was read is classified, and the report is written as at the end of the input.
// Another run in the same process reads on. Made, stopped and destroyed on the thread
// that reads the run's input (the one that runs the tool), whose reading it ends.
//
//   LiveEnd end(options, lock, {activity, over, opening});   // watches at once if asked
//   ... the run; the model is changed only under `lock` while end.on() ...
//   end.stop();                                             // before the report is written
//   if (end.timeLimit()) report.markTimeLimit(*end.timeLimit());
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "download_report.h"
#include "options.h"
#include "stop_signal.h"

namespace bootrom_classify {

class LiveEnd {
 public:
  static constexpr std::chrono::milliseconds kLook{50};

  // What the thread looks at, each called with the lock held.
  struct Watched {
    std::function<std::uint64_t()> activity;  // changes whenever something new is read
    std::function<bool(bool settled)> over;   // DownloadReport::downloadOver
    std::function<bool()> opening;            // no input has been opened yet
  };

  LiveEnd(const Options& options, std::mutex& lock, Watched watched);
  ~LiveEnd() { stop(); }
  LiveEnd(const LiveEnd&) = delete;
  LiveEnd& operator=(const LiveEnd&) = delete;

  // Whether it watches (the options ask for an end): from construction until stop().
  bool on() const { return watching.joinable(); }
  // Ends the watch (without the lock held); the thread reads on its own again (the
  // --report junit's console lines of a file read again).
  void stop();
  // After stop(): how the time limit ended the run, if it did.
  const std::optional<TimeLimitEnd>& timeLimit() const { return limitEnd; }

 private:
  void watch();

  const bool untilVerdict;
  const std::chrono::milliseconds timeout;  // zero: none
  const std::chrono::milliseconds settle;
  const std::string limitText;
  std::mutex& lock;
  const Watched watched;
  std::condition_variable wake;
  bool stopping = false;                 // under `lock`
  std::optional<TimeLimitEnd> limitEnd;  // set by the thread; read after stop()
  // The run's end, the reading thread's while it watches: made only when it watches.
  std::unique_ptr<RunEnd> runEnd;
  std::optional<RunEndScope> reading;
  std::thread watching;
};

// The usage error when --until-verdict or --timeout is given for an input that is read
// whole (a plain file, standard input from one), where they mean nothing; else nothing.
// A name that cannot be looked at is left for its open to report.
std::optional<std::string> liveEndRefusal(const Options& options, std::FILE* standardInput);

}  // namespace bootrom_classify
