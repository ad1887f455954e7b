#include "stop_signal.h"

#include <atomic>
#include <csignal>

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

std::atomic<bool> stopFlag{false};
std::atomic<bool> runEnded{false};
std::atomic<bool> handlersInstalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

#if !defined(_WIN32)
// A pipe that the handler writes one byte into, so that a thread blocked in poll wakes
// up even when the signal was delivered to another thread (or the run ended on its own).
int wakeRead = -1;
int wakeWrite = -1;
pthread_t handlingThread;  // the one that installed the handlers

// Opens the wake pipe once, before the first wait or handler that uses it.
void openWakePipe() {
  static const bool opened = [] {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    for (const int fd : fds) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
    return true;
  }();
  (void)opened;
}

void wakeWaits() {
  if (wakeWrite < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
}

extern "C" void onStopSignal(int) {
  const int saved = errno;
  stopFlag.store(true);
  wakeWaits();
  errno = saved;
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
  handlersInstalled.store(true);
#else
  openWakePipe();
  handlingThread = pthread_self();
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking open or read returns with EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The terminal or the SSH connection went away: the capture so far still counts.
  sigaction(SIGHUP, &action, nullptr);
  handlersInstalled.store(true);
#endif
}

bool stopRequested() { return stopFlag.load() || runEnded.load(); }

void endRun([[maybe_unused]] bool interruptOpen) {
  runEnded.store(true);
#if !defined(_WIN32)
  openWakePipe();
  wakeWaits();
  if (interruptOpen && handlersInstalled.load()) pthread_kill(handlingThread, SIGINT);
#endif
}

void clearRunEnd() {
  runEnded.store(false);
#if !defined(_WIN32)
  // The wake bytes of the end are spent; a signal's flag stays up on its own.
  char bytes[64];
  while (wakeRead >= 0 && ::read(wakeRead, bytes, sizeof bytes) > 0) {
  }
#endif
}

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
  openWakePipe();
  struct pollfd fds[2] = {{descriptor, POLLIN, 0}, {wakeRead, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, timeoutMs);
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
  openWakePipe();
  if (wakeRead < 0) {
    ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return stopRequested();
  }
  struct pollfd wake = {wakeRead, POLLIN, 0};
  ::poll(&wake, 1, milliseconds);
  return stopRequested();
#endif
}

}  // namespace bootrom_classify
