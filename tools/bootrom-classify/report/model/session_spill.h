// SessionSpill keeps the text of a report's ended sessions out of memory until the report
// is written: the first kInMemory bytes stay in memory (an ordinary report needs no
// file), the rest goes to a temporary file (std::tmpfile, removed when the spill is
// destroyed or the process ends), and each text is read back in order at the end, so that
// a report of any number of sessions holds only a small summary of each.
//
//   SessionSpill spill;
//   const SpillExtent at = spill.append(text);     // on the report's thread
//   ...
//   spill.copy(at, write);                         // hands the text on in pieces
//
// When the temporary file cannot be made or written (no room in the temporary folder),
// the texts stay in memory instead: the report is the same, only its memory is not
// bounded; failed() says so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace bootrom_classify {

// Where one text is in a spill.
struct SpillExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class SessionSpill {
 public:
  SessionSpill();
  ~SessionSpill();
  SessionSpill(const SessionSpill&) = delete;
  SessionSpill& operator=(const SessionSpill&) = delete;

  SpillExtent append(std::string_view text);
  // Hands the text at `extent` to `write`, in pieces of at most kCopyBuffer bytes read
  // into a buffer made with the file; allocates nothing.
  void copy(const SpillExtent& extent, const std::function<void(std::string_view)>& write);
  // Whether the texts are kept in memory: fewer than kInMemory bytes, or the temporary
  // file failed.
  bool inMemory() const { return file == nullptr; }
  std::uint64_t bytes() const { return end; }

  static constexpr std::size_t kCopyBuffer = std::size_t(64) * 1024;
  static constexpr std::size_t kInMemory = 8u << 20;

 private:
  void toFile();
  void toMemory();

  std::FILE* file = nullptr;
  bool triedFile = false;
  std::uint64_t end = 0;  // bytes appended
  bool reading = false;   // the file was last read: seek before the next append
  std::string memory;     // the texts, when the file failed
  std::string buffer;     // kCopyBuffer bytes for copy(), made with the file
};

}  // namespace bootrom_classify
