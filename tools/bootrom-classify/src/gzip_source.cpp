/*
 * Lets a reader take gzip and plain input alike. withDecompression reads the first two bytes to
 * tell them apart and wraps the source in a ReplaySource, which gives those bytes back before
 * reading on. For gzip a GzipSource goes on top and inflates what it pulls through the layer
 * below. Each layer owns the one beneath it.
 */
#include "gzip_source.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace bootrom_classify {

namespace {

constexpr unsigned char kMagic[2] = {0x1f, 0x8b};
constexpr std::size_t kInputBytes = 64 << 10;

// Gives back the bytes read to look at the input's start, then reads on below.
class ReplaySource : public LayeredSource {
 public:
  ReplaySource(std::unique_ptr<ByteSource> below, std::string start)
      : LayeredSource(std::move(below)), start(std::move(start)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    // Once the start is used up, the result from below is passed on unchanged. Until then a call
    // may return fewer bytes than asked for, as it does not mix the two origins.
    if (given == start.size()) return below->read(buffer, size);
    const std::size_t n = std::min(size, start.size() - given);
    std::memcpy(buffer, start.data() + given, n);
    given += n;
    return n;
  }

 private:
  std::string start;
  std::size_t given = 0;
};

class GzipSource : public LayeredSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> below) : LayeredSource(std::move(below)) {
    // 16 + MAX_WBITS: a gzip wrapper only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw ReadError("cannot start zlib");
  }
  ~GzipSource() override { inflateEnd(&stream); }
  // zlib's internal state points back to its z_stream, and the destructor frees that state, so a
  // copy would be unusable and would free it twice.
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    while (stream.avail_out == static_cast<uInt>(std::min<std::size_t>(size, 1u << 30))) {
      if (stream.avail_in == 0 && !refill()) {
        // Running out of input is a proper end only right after a complete member; in the middle
        // of one the file was cut short.
        if (!memberEnded) throw ReadError("compressed data cut off (truncated gzip file)");
        break;
      }
      // The reset waits until more input is known to exist. Done as soon as a member ended, it
      // would make the normal end look like a cut-off file.
      if (memberEnded) {
        // Another member follows (or trailing bytes, which zlib then refuses).
        inflateReset(&stream);
        memberEnded = false;
      }
      const int result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        // Other results are not errors here: zlib may just need more input, which the next round
        // supplies.
        memberEnded = true;
      } else if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
        throw ReadError(std::string("damaged compressed data (") +
                        (stream.msg != nullptr ? stream.msg : "zlib error") + ")");
      }
    }
    return size - stream.avail_out;
  }

 private:
  bool refill() {
    if (ended) return false;
    input.resize(kInputBytes);
    const std::size_t got = below->read(input.data(), input.size());
    if (got == 0 || got == kRestart) {
      // Remembered so that the source below is not read again after its end.
      ended = true;
      return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(got);
    return true;
  }

  z_stream stream{};
  std::vector<char> input;
  bool memberEnded = false;
  bool ended = false;
};

}  // namespace

std::unique_ptr<ByteSource> withDecompression(std::unique_ptr<ByteSource> source) {
  std::string start(sizeof kMagic, '\0');
  std::size_t have = 0;
  // A source may return a single byte at a time, so one read is not enough to judge the start.
  while (have < start.size()) {
    const std::size_t got = source->read(&start[have], start.size() - have);
    if (got == 0 || got == ByteSource::kRestart) break;
    have += got;
  }
  // Drops the unfilled places, so that an input of one byte is replayed as one byte. Such a short
  // input counts as plain.
  start.resize(have);
  const bool gzip = have == sizeof kMagic && std::memcmp(start.data(), kMagic, have) == 0;
  auto replayed = std::make_unique<ReplaySource>(std::move(source), std::move(start));
  if (!gzip) return replayed;
  return std::make_unique<GzipSource>(std::move(replayed));
}

}  // namespace bootrom_classify
