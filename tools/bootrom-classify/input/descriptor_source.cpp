#include "descriptor_source.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "descriptor_calls.h"
#include "file_names.h"
#include "quoted_name.h"
#include "stop_signal.h"

namespace bootrom_classify {

namespace {

// What a FIFO gives whose open was ended by Ctrl-C before any writer came: nothing.
class EndedSource : public ByteSource {
 public:
  std::size_t read(char*, std::size_t) override { return 0; }
  bool live() const override { return true; }
};

}  // namespace

bool isRegularFile(int descriptor) {
#if defined(_WIN32)
  struct _stat64 status;
  return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
#endif
}

bool isRegularFile(std::FILE* stream) {
#if defined(_WIN32)
  return isRegularFile(::_fileno(stream));
#else
  return isRegularFile(::fileno(stream));
#endif
}

bool namesRegularFile(const std::string& path) {
  FileStatus status;
#if defined(_WIN32)
  return statusOfName(path, status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
  return statusOfName(path, status) == 0 && S_ISREG(status.st_mode);
#endif
}

std::string errorText(int error) { return std::strerror(error != 0 ? error : EIO); }

DescriptorSource::DescriptorSource(int descriptor, bool owned)
    : descriptor(descriptor), owned(owned), isLive(!isRegularFile(descriptor)) {}

DescriptorSource::~DescriptorSource() {
#if defined(_WIN32)
  if (owned) ::_close(descriptor);
#else
  if (owned) ::close(descriptor);
#endif
}

std::size_t DescriptorSource::read(char* buffer, std::size_t size) {
  for (;;) {
    if (isLive ? waitReadable(descriptor) == Wait::Stopped : stopRequested()) return 0;
#if defined(_WIN32)
    const int got = ::_read(descriptor, buffer, static_cast<unsigned>(size));
    // A pipe whose writer has gone reads as the end, as it does elsewhere.
    if (got < 0 && errno == EPIPE) return 0;
#else
    const ssize_t got = ::read(descriptor, buffer, size);
#endif
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw ReadError(errorText(errno));
  }
}

std::unique_ptr<ByteSource> openDescriptorFile(const std::string& path) {
  // A folder is never an input. Some systems open it and fail at the first read, others
  // (Windows) refuse to open it with "Permission denied": name it the same everywhere.
  std::error_code notAFolder;
  if (std::filesystem::is_directory(std::filesystem::u8path(path), notAFolder)) {
    throw OpenError("cannot read " + quotedName(path) + ": " + errorText(EISDIR));
  }
  for (;;) {
    // A FIFO's open waits for its writer; Ctrl-C or requestStop ends that wait (EINTR).
    const int descriptor = [&] {
      const InterruptibleCall interruptible;
      return openToRead(path);
    }();
    if (descriptor >= 0) return std::make_unique<DescriptorSource>(descriptor, true);
    if (errno == EINTR) {
      if (stopRequested()) return std::make_unique<EndedSource>();
      continue;
    }
    throw OpenError("cannot open " + quotedName(path) + ": " + errorText(errno));
  }
}

}  // namespace bootrom_classify
