// Ctrl-C (SIGINT), SIGTERM and a hang-up (SIGHUP: the terminal or the SSH connection
// closed) end bootrom-classify the way the end of its input would:
// every line read so far is classified and written, then the program ends. The handlers
// only raise a flag; the sources that wait for bytes (pipes, terminals, serial ports,
// followed files) wait through waitReadable or pauseUnlessStopped, which return early
// once the flag is up, whichever thread the signal reached.
//
//   installStopHandlers();                       // once, in main
//   if (waitReadable(fd) == Wait::Stopped) return 0;
#pragma once

#include <atomic>

namespace bootrom_classify {

enum class Wait { Ready, Stopped, TimedOut };

void installStopHandlers();
// A stop was requested, or the run end of the calling thread (RunEndScope) has come.
bool stopRequested();

// A stop that no signal raised, for a caller that runs the tool inside its own process
// (the Python package on Ctrl-C): requestStop acts as a signal does, and also interrupts
// each thread inside an InterruptibleCall; resetStop lowers the flag again before the
// next run (and readies the wake-up that waiting sources poll).
void requestStop();
void resetStop();

// Marks the thread, while it lives, as blocked in a call that only a signal ends (a
// FIFO's open waiting for its writer): requestStop sends the thread a signal whose
// handler does nothing, so that the call returns with EINTR. Nothing on Windows.
class InterruptibleCall {
 public:
  InterruptibleCall();
  ~InterruptibleCall();
  InterruptibleCall(const InterruptibleCall&) = delete;
  InterruptibleCall& operator=(const InterruptibleCall&) = delete;
};

// One run's own end (its download has its verdict, its --timeout has passed), for a
// process that runs the tool more than once at a time (the Python package): the waits of
// the threads that read for that run return as for a signal; every other run reads on.
// A thread reads for the run inside a RunEndScope, made on it before it reads. Ctrl-C
// and requestStop still end every run. Unlike a signal the end does not outlast the run.
//
//   RunEnd end;                         // the run's, before it reads
//   const RunEndScope reading(end);     // on the thread that reads its input
//   end.end();                          // any thread: that run's waits return
//   end.interruptOpens();               // and its FIFO's open, if it may be in one
class RunEnd {
 public:
  RunEnd();
  ~RunEnd();
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  // Ends the run's waits, from any thread.
  void end();
  // After end(), for a run that may wait in an open that only a signal ends (a FIFO's,
  // for its writer): interrupts each of the run's threads inside an InterruptibleCall, as
  // requestStop does. An open that begins just after it still waits: call it again while
  // one may.
  void interruptOpens() const;
  bool ended() const { return flag.load(); }
  // Readable once ended, for the waits to poll beside their descriptor; -1 on Windows,
  // whose waits poll the flag.
  int wakeDescriptor() const { return wakeRead; }

 private:
  std::atomic<bool> flag{false};
  int wakeRead = -1;
  int wakeWrite = -1;
};

// Makes `end` the run end of the calling thread until the scope ends (on that thread).
class RunEndScope {
 public:
  explicit RunEndScope(const RunEnd& end);
  ~RunEndScope();
  RunEndScope(const RunEndScope&) = delete;
  RunEndScope& operator=(const RunEndScope&) = delete;

 private:
  const RunEnd* const previous;
};

// Waits until the descriptor has bytes (or an end or error to report), a stop is
// requested or `timeoutMs` has passed (-1: no limit). On Windows a pipe is polled for its
// bytes; anything else returns Ready at once unless a stop is requested.
Wait waitReadable(int descriptor, int timeoutMs = -1);

// Sleeps for `milliseconds` unless a stop comes first; true when a stop was requested.
bool pauseUnlessStopped(int milliseconds);

}  // namespace bootrom_classify
