// ByteSource is where bootrom-classify's bytes come from: a file, standard input, a pipe,
// a terminal, a serial port, a file being followed. Sources stack: a decoding source
// (gzip, a text encoding) reads from the source below it and is a ByteSource itself,
// so the line reader never knows what lies underneath.
//
//   std::unique_ptr<ByteSource> source = openInput(...);
//   char buffer[4096];
//   for (std::size_t n; (n = source->read(buffer, sizeof buffer)) != 0;) {
//     if (n == ByteSource::kRestart) { ...; continue; }  // new content: lines count anew
//     use(buffer, n);
//   }
//
// A read error throws ReadError with the reason; what was read before stays valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace bootrom_classify {

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteSource {
 public:
  // Returned by read when the content starts anew (a followed file was truncated or
  // replaced); nothing was placed in the buffer.
  static constexpr std::size_t kRestart = static_cast<std::size_t>(-1);

  virtual ~ByteSource() = default;

  // Up to `size` bytes; blocks until at least one is there. 0 at the end of the input,
  // or once a stop was requested (SIGINT, SIGTERM).
  virtual std::size_t read(char* buffer, std::size_t size) = 0;

  // Bytes arrive as someone writes them (pipe, terminal, socket, serial port, followed
  // file): each record is then written as soon as its line is complete.
  virtual bool live() const = 0;
};

// A source that reads from another one and passes its liveness on.
class LayeredSource : public ByteSource {
 public:
  explicit LayeredSource(std::unique_ptr<ByteSource> below) : below(std::move(below)) {}
  bool live() const override { return below->live(); }

 protected:
  std::unique_ptr<ByteSource> below;
};

}  // namespace bootrom_classify
