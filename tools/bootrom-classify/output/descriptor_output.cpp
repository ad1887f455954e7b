/*
 * Buffers stream output in memory and passes it to a file descriptor, through one write loop that
 * other writers can call too. When the buffer is full, flushed or destroyed it is drained, and the
 * first error is kept and stops later writes.
 */
#include "descriptor_output.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bootrom_classify {

DescriptorOutput::DescriptorOutput(int descriptor, std::size_t bufferBytes)
    : descriptor(descriptor), buffer(bufferBytes) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

DescriptorOutput::~DescriptorOutput() { drain(); }

int writeAllBytes(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const int wrote = ::_write(descriptor, data, static_cast<unsigned>(size));
#else
    const ssize_t wrote = ::write(descriptor, data, size);
#endif
    if (wrote > 0) {
      data += wrote;
      size -= static_cast<std::size_t>(wrote);
    } else if (!(wrote < 0 && errno == EINTR)) {
      // A write of 0 bytes becomes EIO, since returning 0 would mean success and trying again
      // might never end.
      return wrote < 0 && errno != 0 ? errno : EIO;
    }
  }
  return 0;
}

bool DescriptorOutput::writeAll(const char* data, std::size_t size) {
  // After a failure nothing more is written, so the first errno stays.
  if (failure == 0) failure = writeAllBytes(descriptor, data, size);
  return failure == 0;
}

bool DescriptorOutput::drain() {
  const bool ok = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The buffer is emptied even when the write failed; those bytes are dropped.
  setp(buffer.data(), buffer.data() + buffer.size());
  return ok;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  // What fits is only copied. Otherwise the buffer is drained first, to keep the order, and the
  // new bytes go straight to the descriptor.
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  if (!drain() || !writeAll(s, size)) return 0;
  return n;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

std::string writeErrorText(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  if (buffer != nullptr && buffer->error() != 0) return std::strerror(buffer->error());
  return "the output cannot be written";
}

}  // namespace bootrom_classify
