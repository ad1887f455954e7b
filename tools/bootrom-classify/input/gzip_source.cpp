#include "gzip_source.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_names.h"
#include "stop_signal.h"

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
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  // The bytes zlib gives before a fault are handed on first; the fault is thrown at the
  // next read, so that they are classified before it is reported.
  std::size_t read(char* buffer, std::size_t size) override {
    if (fault) throw ReadError(*fault);
    const auto room = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = room;
    while (stream.avail_out == room && !fault && !endOfInput) inflateSome();
    const std::size_t given = room - stream.avail_out;
    if (given == 0 && fault) throw ReadError(*fault);
    return given;
  }

 private:
  void inflateSome() {
    if (stream.avail_in == 0 && !refill()) {
      // Stopped (Ctrl-C) in the middle is the end of the input, not damage.
      if (!memberEnded && !stopRequested()) {
        fault = "compressed data cut off at byte " + std::to_string(consumed()) +
                " (truncated gzip file)";
      }
      endOfInput = true;
      return;
    }
    if (memberEnded) {
      // Another member follows (or trailing bytes, which zlib then refuses).
      inflateReset(&stream);
      memberEnded = false;
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      memberEnded = true;
    } else if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
      fault = "damaged compressed data at byte " + std::to_string(consumed()) + " (" +
              (stream.msg != nullptr ? stream.msg : "zlib error") + ")";
    }
  }

  bool refill() {
    if (ended) return false;
    input.resize(kInputBytes);
    const std::size_t got = below->read(input.data(), input.size());
    if (got == 0 || got == kRestart) {
      ended = true;
      return false;
    }
    readBefore += filled;
    filled = got;
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(got);
    return true;
  }

  // Compressed bytes that zlib has taken so far.
  std::uint64_t consumed() const { return readBefore + filled - stream.avail_in; }

  z_stream stream{};
  std::vector<char> input;
  std::uint64_t readBefore = 0;  // compressed bytes of the refills before the last one
  std::size_t filled = 0;        // bytes of the last refill
  bool memberEnded = false;
  bool ended = false;
  bool endOfInput = false;
  std::optional<std::string> fault;  // thrown at the next read
};

}  // namespace

std::unique_ptr<ByteSource> withDecompression(std::unique_ptr<ByteSource> source) {
  std::string start(sizeof kMagic, '\0');
  std::size_t have = 0;
  while (have < start.size()) {
    const std::size_t got = source->read(&start[have], start.size() - have);
    if (got == 0 || got == ByteSource::kRestart) break;
    have += got;
  }
  start.resize(have);
  const bool gzip = have == sizeof kMagic && std::memcmp(start.data(), kMagic, have) == 0;
  auto replayed = std::make_unique<ReplaySource>(std::move(source), std::move(start));
  if (!gzip) return replayed;
  return std::make_unique<GzipSource>(std::move(replayed));
}

bool startsCompressed(const std::string& path) {
  // Only a regular file is looked into: a FIFO's first bytes would be taken from it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error)) return false;
  std::FILE* file = openFile(path, "rb");
  if (file == nullptr) return false;
  unsigned char start[sizeof kMagic] = {};
  const bool magic = std::fread(start, 1, sizeof start, file) == sizeof start &&
                     std::memcmp(start, kMagic, sizeof start) == 0;
  std::fclose(file);
  return magic;
}

}  // namespace bootrom_classify
