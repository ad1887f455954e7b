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

namespace bootrom_classify {

void installStopHandlers();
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

// The run ends on its own (its download has its verdict, its --timeout has passed): the
// waits return as for a signal, from any thread, until clearRunEnd(). Unlike a signal it
// does not outlast the run, so that a host that runs the tool again reads anew.
// `interruptOpen`: a thread may wait in an open that only a signal ends (a FIFO's, for
// its writer): each thread inside an InterruptibleCall is interrupted, as by requestStop.
void endRun(bool interruptOpen = false);
void clearRunEnd();

enum class Wait { Ready, Stopped, TimedOut };

// Waits until the descriptor has bytes (or an end or error to report), a stop is
// requested or `timeoutMs` has passed (-1: no limit). On Windows a pipe is polled for its
// bytes; anything else returns Ready at once unless a stop is requested.
Wait waitReadable(int descriptor, int timeoutMs = -1);

// Sleeps for `milliseconds` unless a stop comes first; true when a stop was requested.
bool pauseUnlessStopped(int milliseconds);

}  // namespace bootrom_classify
