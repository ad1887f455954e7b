// A ByteSource for tests that gives its bytes in the pieces a script says, as a pipe or
// a followed file would, and can end with a read error.
//
//   ScriptedSource source({"ab\nc", "d\n"}, /*live=*/true);
//   source.restartBefore(1);       // the second piece is new content
//   source.failAtEnd("Input/output error");
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "byte_source.h"

namespace bootrom_classify::testing {

class ScriptedSource : public ByteSource {
 public:
  ScriptedSource(std::vector<std::string> pieces, bool live)
      : pieces(std::move(pieces)), isLive(live) {}

  void restartBefore(std::size_t piece) { restarts.push_back(piece); }
  void failAtEnd(std::string why) { failure = std::move(why); }

  std::size_t read(char* buffer, std::size_t size) override {
    ++reads;
    if (next < pieces.size() && offset == 0 &&
        std::find(restarts.begin(), restarts.end(), next) != restarts.end() && !restartGiven) {
      restartGiven = true;
      return kRestart;
    }
    if (next == pieces.size()) {
      if (!failure.empty()) throw ReadError(failure);
      return 0;
    }
    const std::string& piece = pieces[next];
    const std::size_t n = std::min(size, piece.size() - offset);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes, not a string
    std::memcpy(buffer, piece.data() + offset, n);
    offset += n;
    if (offset == piece.size()) {
      ++next;
      offset = 0;
      restartGiven = false;
    }
    return n;
  }
  bool live() const override { return isLive; }

  // Pieces handed out whole so far.
  std::size_t piecesGiven() const { return next; }
  int reads = 0;

 private:
  std::vector<std::string> pieces;
  bool isLive;
  std::vector<std::size_t> restarts;
  bool restartGiven = false;
  std::string failure;
  std::size_t next = 0;
  std::size_t offset = 0;
};

}  // namespace bootrom_classify::testing
