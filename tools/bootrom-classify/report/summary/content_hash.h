// The ContentId of a capture, made from its bytes as they are read: their number and
// their CRC-32 (zlib's), which tell a capture met twice from two captures of one name.
//
//   ContentHash hash;
//   hash.add(bytes, size);          // each piece in order, on the thread that reads
//   capture.content = hash.id();    // once the input has ended
#pragma once

#include <cstddef>

#include "capture_summary.h"

namespace bootrom_classify {

class ContentHash {
 public:
  void add(const char* bytes, std::size_t size);
  ContentId id() const { return sum; }

 private:
  ContentId sum;
};

}  // namespace bootrom_classify
