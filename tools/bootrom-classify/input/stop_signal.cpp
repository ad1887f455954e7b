#include "stop_signal.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace bootrom_classify {

namespace {

// The run end of the thread's run (RunEndScope); none outside a run that has one. A plain
// pointer, so that no thread_local object needs destroying.
thread_local const RunEnd* threadRunEnd = nullptr;

std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

#if !defined(_WIN32)
// A pipe that the handler writes one byte into, so that a thread blocked in poll wakes
// up even when the signal was delivered to another thread. Made once, by the first wait
// or installStopHandlers, whichever comes first.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the pipe is written in a signal handler");

// A pipe that cannot block and is not inherited; false when none could be made.
bool openWakePipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  for (const int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  readEnd = fds[0];
  writeEnd = fds[1];
  return true;
}

void makeWakePipe() {
  static std::once_flag made;
  std::call_once(made, [] {
    int readEnd = -1;
    int writeEnd = -1;
    if (!openWakePipe(readEnd, writeEnd)) return;
    wakeWrite.store(writeEnd);
    wakeRead.store(readEnd);
  });
}

// Wakes every wait on the pipe `fd`; safe in a signal handler.
void wakeWaits(int fd) {
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
}

void raiseStop() {
  stopFlag.store(true);
  wakeWaits(wakeWrite.load());
}

extern "C" void onStopSignal(int) {
  const int saved = errno;
  raiseStop();
  errno = saved;
}

// The signal that interrupts an InterruptibleCall: ignored by default, so that one sent
// late, after the call ended, does nothing. Its handler is installed only where nobody
// else installed one.
constexpr int kInterruptSignal = SIGURG;

extern "C" void onInterruptSignal(int) {}

bool interruptSignalReady() {
  static const bool ready = [] {
    struct sigaction current = {};
    if (sigaction(kInterruptSignal, nullptr, &current) != 0) return false;
    if (current.sa_handler == onInterruptSignal) return true;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
    struct sigaction action = {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call returns with EINTR
    return sigaction(kInterruptSignal, &action, nullptr) == 0;
  }();
  return ready;
}

// A thread inside an InterruptibleCall, and the run end of its run (none: no such run).
struct BlockedCall {
  pthread_t thread;
  const RunEnd* run;
};
std::mutex interruptibleLock;
std::vector<BlockedCall> interruptible;

// Ends the wait of every thread inside an InterruptibleCall (it returns with EINTR), or
// with `run`, of that run's threads alone.
void interruptBlockedCalls(const RunEnd* run = nullptr) {
  if (!interruptSignalReady()) return;
  const std::lock_guard<std::mutex> guard(interruptibleLock);
  for (const BlockedCall& call : interruptible) {
    if (run == nullptr || call.run == run) ::pthread_kill(call.thread, kInterruptSignal);
  }
}

// The wake-up of the thread's run end, for poll.
struct pollfd runWake() {
  return {threadRunEnd != nullptr ? threadRunEnd->wakeDescriptor() : -1, POLLIN, 0};
}

// Takes the wake bytes out of the pipe, once what they woke is over.
void drainWakes() {
  char bytes[64];
  const int fd = wakeRead.load();
  while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
  }
}
#else
extern "C" void onStopSignal(int signal) {
  stopFlag.store(true);
  std::signal(signal, onStopSignal);
}

constexpr int kPipePollMilliseconds = 10;

// A blocking ReadFile on a pipe ends only with bytes or the writer's end, never with a
// stop. So a pipe's bytes are looked at first (PeekNamedPipe, which does not block) until
// some are there, the pipe has ended or broken, or a stop comes; the read that follows
// then returns at once. Polling, unlike cancelling the read from the control handler's
// thread, cannot miss a read that had not begun when the cancel came.
Wait waitForPipe(HANDLE pipe, int timeoutMs) {
  for (int waited = 0;; waited += kPipePollMilliseconds) {
    DWORD available = 0;
    // A failure (the writer gone, an error) is for the read to report.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return Wait::Ready;
    }
    if (stopRequested()) return Wait::Stopped;
    if (timeoutMs >= 0 && waited >= timeoutMs) return Wait::TimedOut;
    ::Sleep(kPipePollMilliseconds);
  }
}
#endif

}  // namespace

void installStopHandlers() {
#if defined(_WIN32)
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
#else
  makeWakePipe();
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking open or read returns with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The terminal or the SSH connection went away: the capture so far still counts.
  sigaction(SIGHUP, &action, nullptr);
#endif
}

bool stopRequested() {
  return stopFlag.load() || (threadRunEnd != nullptr && threadRunEnd->ended());
}

RunEnd::RunEnd() {
#if !defined(_WIN32)
  // Without a pipe the waits still see the flag, at their next wake-up or time-out.
  openWakePipe(wakeRead, wakeWrite);
#endif
}

RunEnd::~RunEnd() {
#if !defined(_WIN32)
  for (const int fd : {wakeRead, wakeWrite}) {
    if (fd >= 0) ::close(fd);
  }
#endif
}

void RunEnd::end() {
  flag.store(true);
#if !defined(_WIN32)
  // The byte stays in the pipe: every later wait of the run returns at once.
  wakeWaits(wakeWrite);
#endif
}

void RunEnd::interruptOpens() const {
#if !defined(_WIN32)
  interruptBlockedCalls(this);
#endif
}

RunEndScope::RunEndScope(const RunEnd& end) : previous(threadRunEnd) { threadRunEnd = &end; }

RunEndScope::~RunEndScope() { threadRunEnd = previous; }

void requestStop() {
#if defined(_WIN32)
  stopFlag.store(true);
#else
  raiseStop();
  interruptBlockedCalls();
#endif
}

void resetStop() {
#if defined(_WIN32)
  stopFlag.store(false);
#else
  makeWakePipe();
  stopFlag.store(false);
  drainWakes();
#endif
}

#if defined(_WIN32)
InterruptibleCall::InterruptibleCall() = default;
InterruptibleCall::~InterruptibleCall() = default;
#else
InterruptibleCall::InterruptibleCall() {
  const std::lock_guard<std::mutex> guard(interruptibleLock);
  interruptible.push_back({::pthread_self(), threadRunEnd});
}

InterruptibleCall::~InterruptibleCall() {
  const std::lock_guard<std::mutex> guard(interruptibleLock);
  const auto self = std::find_if(
      interruptible.begin(), interruptible.end(),
      [](const BlockedCall& call) { return ::pthread_equal(call.thread, ::pthread_self()); });
  if (self != interruptible.end()) interruptible.erase(self);
}
#endif

Wait waitReadable(int descriptor, int timeoutMs) {
  if (stopRequested()) return Wait::Stopped;
#if defined(_WIN32)
  // Pipes (and FIFOs, which are named pipes here) are polled; a console or a device is
  // read as it is.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE) {
    return waitForPipe(handle, timeoutMs);
  }
  return Wait::Ready;
#else
  makeWakePipe();
  // poll passes over a descriptor of -1: a wake-up not made, a thread without a run end.
  struct pollfd fds[3] = {{descriptor, POLLIN, 0}, {wakeRead.load(), POLLIN, 0}, runWake()};
  for (;;) {
    const int ready = ::poll(fds, 3, timeoutMs);
    if (stopRequested()) return Wait::Stopped;
    if (ready > 0) return Wait::Ready;
    if (ready == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Ready;  // the read that follows reports the error
  }
#endif
}

bool pauseUnlessStopped(int milliseconds) {
#if defined(_WIN32)
  for (int waited = 0; waited < milliseconds && !stopRequested(); waited += 10) ::Sleep(10);
  return stopRequested();
#else
  makeWakePipe();
  struct pollfd wakes[2] = {{wakeRead.load(), POLLIN, 0}, runWake()};
  ::poll(wakes, 2, milliseconds);
  return stopRequested();
#endif
}

}  // namespace bootrom_classify
