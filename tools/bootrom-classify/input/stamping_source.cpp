#include "stamping_source.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arrival_stamp.h"

namespace bootrom_classify {

namespace {

class StampingSource : public LayeredSource {
 public:
  StampingSource(std::unique_ptr<ByteSource> below, ArrivalClock clock)
      : LayeredSource(std::move(below)), clock(std::move(clock)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    while (taken == stamped.size()) {
      raw.resize(kRawBytes);
      const std::size_t n = below->read(raw.data(), raw.size());
      if (n == 0) return 0;
      if (n == kRestart) {
        where = Where::LineStart;
        return kRestart;
      }
      stamp(raw.data(), n);
    }
    const std::size_t n = std::min(size, stamped.size() - taken);
    std::memcpy(buffer, stamped.data() + taken, n);
    taken += n;
    return n;
  }

 private:
  enum class Where { LineStart, InLine, AfterCr };
  // What is read from below at once, whatever the caller's buffer: the bytes of one read
  // share a time, however they are handed out.
  static constexpr std::size_t kRawBytes = 64 << 10;

  // `stamped` becomes the piece with a stamp before the first byte of each line in it.
  void stamp(const char* bytes, std::size_t size) {
    stamped.clear();
    taken = 0;
    const std::string now = arrivalStamp(clock());
    for (const char* p = bytes; p != bytes + size; ++p) {
      const bool lineBegins =
          where == Where::LineStart || (where == Where::AfterCr && *p != '\n' && *p != '\r');
      if (lineBegins) stamped += now;
      stamped += *p;
      where = *p == '\n' ? Where::LineStart : *p == '\r' ? Where::AfterCr : Where::InLine;
    }
  }

  ArrivalClock clock;
  std::vector<char> raw;
  std::string stamped;    // the stamped piece being handed out
  std::size_t taken = 0;  // of `stamped`
  Where where = Where::LineStart;
};

}  // namespace

std::unique_ptr<ByteSource> withArrivalStamps(std::unique_ptr<ByteSource> source,
                                              ArrivalClock clock) {
  return std::make_unique<StampingSource>(std::move(source), std::move(clock));
}

}  // namespace bootrom_classify
