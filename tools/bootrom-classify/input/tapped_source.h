// A tap on an input's bytes: TappedSource hands each piece it reads from the source below
// to a callback before passing it on unchanged, so that --save can keep a copy of what
// came in. It stacks directly on the device, descriptor or followed file, below
// decompression and text decoding, so that the copy is every byte as received.
//
//   auto in = withTap(openSerialPort(port, baud), [&](const char* bytes, std::size_t n) {
//     log.write(bytes, n);                            // on the thread that reads
//   });
//
// A piece is handed on in the read that got it; a restart (kRestart) is not a piece.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "byte_source.h"

namespace bootrom_classify {

using ByteTap = std::function<void(const char* bytes, std::size_t size)>;

class TappedSource : public LayeredSource {
 public:
  TappedSource(std::unique_ptr<ByteSource> below, ByteTap tap)
      : LayeredSource(std::move(below)), tap(std::move(tap)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = below->read(buffer, size);
    if (n != 0 && n != kRestart) tap(buffer, n);
    return n;
  }

 private:
  ByteTap tap;
};

inline std::unique_ptr<ByteSource> withTap(std::unique_ptr<ByteSource> source, ByteTap tap) {
  return std::make_unique<TappedSource>(std::move(source), std::move(tap));
}

}  // namespace bootrom_classify
