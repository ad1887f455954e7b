#include "content_hash.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace bootrom_classify {

void ContentHash::add(const char* bytes, std::size_t size) {
  sum.bytes += size;
  // zlib takes at most a uInt at a time.
  constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
  while (size > 0) {
    const std::size_t n = std::min(size, kMost);
    sum.crc32 = static_cast<std::uint32_t>(
        crc32(sum.crc32, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
    bytes += n;
    size -= n;
  }
}

}  // namespace bootrom_classify
