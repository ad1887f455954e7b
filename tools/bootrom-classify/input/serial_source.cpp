/*
 * Opens a serial port for raw reading and presents it as a ByteSource, with one SerialSource class
 * for Windows and another for termios systems. The constructor does all the setup, so an object
 * that exists is open and configured, and a step that fails ends in fail(), which throws
 * OpenError. After that, read() blocks until bytes come and returns 0 once a stop is requested,
 * while a lost device becomes a ReadError. Windows notices a stop between short timed reads; the
 * other branch waits in waitReadable before each read.
 */
#include "serial_source.h"

#include <cerrno>
#include <utility>

#include "descriptor_source.h"
#include "quoted_name.h"
#include "stop_signal.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

std::string gone(const std::string& device, const std::string& why) {
  return "the serial port " + quotedName(device) + " went away: " + why;
}

#if defined(_WIN32)

// With ALLOCATE_BUFFER the system allocates the text and LocalFree releases it. For a code without
// a message the pointer stays null, the number is used instead, and LocalFree accepts the null.
// The trailing line break and full stop go so that the text can end a longer message.
std::string systemText(DWORD error) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = text != nullptr ? text : "error " + std::to_string(error);
  LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) {
    result.pop_back();
  }
  return result;
}

class SerialSource : public ByteSource {
 public:
  SerialSource(std::string device, unsigned baud) : device(std::move(device)) {
    // COM1 to COM9 open by name; higher numbers only through the device namespace.
    const std::string path =
        this->device.rfind("\\\\.\\", 0) == 0 ? this->device : "\\\\.\\" + this->device;
    // Share mode 0 makes the open exclusive, and without FILE_FLAG_OVERLAPPED each ReadFile blocks
    // until it completes or times out.
    port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (port == INVALID_HANDLE_VALUE) fail(GetLastError());
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    // Starting from the driver's current settings keeps valid values in the fields not set below.
    if (!GetCommState(port, &dcb)) fail(GetLastError());
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    // No flow control of either kind, no parity check, every byte passed on.
    dcb.fParity = dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = FALSE;
    // With fAbortOnError set, a framing or overrun error would block further reads until
    // ClearCommError is called.
    dcb.fOutX = dcb.fInX = dcb.fNull = dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(port, &dcb)) fail(GetLastError());
    // A read returns as soon as a byte is there, or after 100 ms with none, so that a
    // stop request is seen.
    COMMTIMEOUTS timeouts = {};
    // Only this combination, both at MAXDWORD and a constant between 0 and MAXDWORD, waits for a
    // first byte and then returns what is there.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 100;
    if (!SetCommTimeouts(port, &timeouts)) fail(GetLastError());
  }
  ~SerialSource() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }
  SerialSource(const SerialSource&) = delete;
  SerialSource& operator=(const SerialSource&) = delete;

  bool live() const override { return true; }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      if (stopRequested()) return 0;
      DWORD got = 0;
      if (!ReadFile(port, buffer, static_cast<DWORD>(size), &got, nullptr)) {
        throw ReadError(gone(device, systemText(GetLastError())));
      }
      if (got > 0) return got;
      // A removed port may only time out (Wine's do when their terminal hangs up); its
      // name then no longer names a device.
      if (!nameStillThere()) throw ReadError(gone(device, "no such device any more"));
    }
  }

 private:
  bool nameStillThere() const {
    // QueryDosDeviceA wants the bare name, so \\.\COM10 loses its first four characters and
    // becomes COM10.
    const std::string name = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
    char target[1024];
    // A target too long for the buffer still proves that the name exists.
    return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0 ||
           GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }

  // Closes the port itself because a constructor that throws never gets its destructor run. The
  // error code arrives as an argument, read before CloseHandle can change it.
  [[noreturn]] void fail(DWORD error) {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    throw OpenError("cannot open the serial port " + quotedName(device) + ": " + systemText(error));
  }

  std::string device;
  HANDLE port = INVALID_HANDLE_VALUE;
};

#else

// The termios speed for a rate in bits per second; 0 when it has none.
speed_t speedFor(unsigned baud) {
  // The B constants are codes that need not equal the rate, hence a table: 115200 gives B115200,
  // while 250000 is not listed and gives 0.
  static const std::pair<unsigned, speed_t> speeds[] = {
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
#if defined(B460800)
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1500000, B1500000},
    {2000000, B2000000},
    {3000000, B3000000},
    {4000000, B4000000},
#endif
  };
  for (const auto& [rate, speed] : speeds) {
    if (rate == baud) return speed;
  }
  return 0;
}

class SerialSource : public ByteSource {
 public:
  SerialSource(std::string device, unsigned baud) : device(std::move(device)) {
    const speed_t speed = speedFor(baud);
    if (speed == 0) {
      throw OpenError("cannot use the serial port " + quotedName(this->device) + " at " +
                      std::to_string(baud) + " baud: not a standard speed");
    }
    for (;;) {
      descriptor = ::open(this->device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      // An open interrupted by a signal is tried again, unless that signal asked for a stop; then
      // fail() reports the EINTR.
      if (descriptor >= 0 || errno != EINTR || stopRequested()) break;
    }
    if (descriptor < 0) fail("cannot open");
    struct termios mode;
    if (::tcgetattr(descriptor, &mode) != 0) fail("cannot use");
    ::cfmakeraw(&mode);
    // CSIZE is a mask over the size bits and must be cleared before CS8 is set.
    mode.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    mode.c_cflag |= CS8 | CLOCAL | CREAD;
#if defined(CRTSCTS)
    mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A read returns as soon as one byte is there, with no timer, so 0 bytes cannot mean mere
    // silence.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::cfsetispeed(&mode, speed);
    ::cfsetospeed(&mode, speed);
    if (::tcsetattr(descriptor, TCSANOW, &mode) != 0) fail("cannot set up");
  }
  ~SerialSource() override {
    if (descriptor >= 0) ::close(descriptor);
  }
  SerialSource(const SerialSource&) = delete;
  SerialSource& operator=(const SerialSource&) = delete;

  bool live() const override { return true; }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      if (waitReadable(descriptor) == Wait::Stopped) return 0;
      const ssize_t got = ::read(descriptor, buffer, size);
      if (got > 0) return static_cast<std::size_t>(got);
      // Going round again leads back to waitReadable, which sees a stop that the signal may have
      // raised.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) continue;
      // A serial line has no end: nothing more means the device is gone (hang-up).
      throw ReadError(gone(device, got == 0 ? "hang-up" : errorText(errno)));
    }
  }

 private:
  [[noreturn]] void fail(const char* what) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    throw OpenError(std::string(what) + " the serial port " + quotedName(device) + ": " +
                    errorText(error));
  }

  std::string device;
  int descriptor = -1;
};

#endif

}  // namespace

std::unique_ptr<ByteSource> openSerialPort(const std::string& device, unsigned baud) {
  return std::make_unique<SerialSource>(device, baud);
}

}  // namespace bootrom_classify
