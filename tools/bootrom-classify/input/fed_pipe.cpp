#include "fed_pipe.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

void closeEnd(int& end) {
  if (end < 0) return;
#ifdef _WIN32
  _close(end);
#else
  ::close(end);
#endif
  end = -1;
}

}  // namespace

FedPipe::FedPipe() {
  int ends[2];
#ifdef _WIN32
  const int made = _pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT);
#else
  const int made = pipe2(ends, O_CLOEXEC);
#endif
  if (made != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  readEnd = ends[0];
  writeEnd = ends[1];
}

FedPipe::~FedPipe() {
  closeEnd(readEnd);
  closeEnd(writeEnd);
}

std::FILE* FedPipe::takeReadEnd() {
#ifdef _WIN32
  std::FILE* stream = readEnd < 0 ? nullptr : _fdopen(readEnd, "rb");
#else
  std::FILE* stream = readEnd < 0 ? nullptr : fdopen(readEnd, "rb");
#endif
  if (stream == nullptr) throw std::system_error(errno, std::generic_category(), "fdopen");
  readEnd = -1;
  return stream;
}

bool FedPipe::write(std::string_view bytes) {
  while (writeEnd >= 0 && !bytes.empty()) {
#ifdef _WIN32
    const int n = _write(writeEnd, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
    const ssize_t n = ::write(writeEnd, bytes.data(), bytes.size());
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      closeEnd(writeEnd);
    else
      bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return writeEnd >= 0;
}

void FedPipe::closeWriteEnd() { closeEnd(writeEnd); }

}  // namespace bootrom_classify
