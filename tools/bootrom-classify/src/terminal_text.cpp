#include "terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bootrom_classify {
namespace {

constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kBell = 0x07;
constexpr unsigned char kCarriageReturn = 0x0d;
constexpr unsigned char kCancel = 0x18;
constexpr unsigned char kSubstitute = 0x1a;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kCsi8Bit = 0x9b;

constexpr bool isContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the UTF-8 character that `c` starts, 0 if it starts none.
constexpr int utf8Length(unsigned char c) {
  if (c >= 0xc2 && c <= 0xdf) return 2;
  if (c >= 0xe0 && c <= 0xef) return 3;
  if (c >= 0xf0 && c <= 0xf4) return 4;
  return 0;
}

constexpr bool startsControl(unsigned char c) {
  return c == kEscape || c == kBackspace || c == kCsi8Bit;
}

// Whether a word may hold ESC, BS or 0x9B: whether, without its high bit, any byte is
// below 0x20 (exact for that; C0 and C1 controls alike, so a carriage return or a tab also
// makes the word's bytes be looked at).
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr bool mayHoldControl(std::uint64_t word) {
  const std::uint64_t x = word & (kOnes * 0x7f);
  return ((x - kOnes * 0x20) & ~x & (kOnes * 0x80)) != 0;
}

std::size_t findControlInBytes(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t j = from; j < to; ++j) {
    if (startsControl(static_cast<unsigned char>(data[j]))) return j;
  }
  return to;
}

// The index of the first ESC, BS or 0x9B at or after `from`, or the size: eight bytes at
// a time.
std::size_t findControl(const std::string& line, std::size_t from) {
  const char* data = line.data();
  const std::size_t size = line.size();
  std::size_t i = from;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (mayHoldControl(word)) {
      const std::size_t found = findControlInBytes(data, i, i + 8);
      if (found != i + 8) return found;
    }
  }
  return findControlInBytes(data, i, size);
}

// Rewrites a line in place; the text kept so far is line[0, written). Runs of ordinary
// text between controls move in one piece.
class ControlRemover {
 public:
  explicit ControlRemover(std::string& line) : line(line) {}

  // `firstControl`: the index of the line's first ESC, BS or 0x9B.
  void run(std::size_t firstControl) {
    moveText(0, firstControl);
    std::size_t read = firstControl;
    while (read < line.size()) {
      if (state == State::Ground) {
        const std::size_t next = findControl(line, read);
        moveText(read, next);
        read = next;
        if (read == line.size()) break;
      }
      if (step(static_cast<unsigned char>(line[read]))) ++read;
    }
    // A CSI or control string still open at the end goes, and so does the ESC that ended
    // a control string; any other ESC that has not become a sequence stays (it was
    // written as it came).
    if (state == State::Escape && escapeEndsString) written = escapeAt;
    line.resize(written);
  }

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, ControlString };

  // Handles one byte; false when the byte must be looked at again in the new state.
  bool step(unsigned char c) {
    switch (state) {
      case State::Ground:
        ground(c);
        return true;
      case State::Escape:
        return afterEscape(c);
      case State::EscapeIntermediate:
        return afterIntermediate(c);
      case State::Csi:
        return inCsi(c);
      case State::ControlString:
        inControlString(c);
        return true;
    }
    return true;
  }

  void ground(unsigned char c) {
    if (c == kEscape) {
      escapeAt = written;
      emit(c);
      pendingContinuations = 0;
      escapeEndsString = false;
      state = State::Escape;
    } else if (c == kBackspace) {
      eraseCharacterBefore();
    } else if (c == kCsi8Bit && pendingContinuations == 0) {
      state = State::Csi;
    } else {
      emit(c);
      trackUtf8(c);
    }
  }

  bool afterEscape(unsigned char c) {
    if (c == '[') {
      dropEscape(State::Csi);
    } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
      dropEscape(State::ControlString);
    } else if (c >= 0x30 && c <= 0x7e) {
      dropEscape(State::Ground);
    } else if (c >= 0x20 && c <= 0x2f) {
      emit(c);
      state = State::EscapeIntermediate;
    } else {
      // A lone ESC stays, unless it ended a control string; the byte is ordinary text.
      if (escapeEndsString) written = escapeAt;
      escapeEndsString = false;
      state = State::Ground;
      return false;
    }
    return true;
  }

  bool afterIntermediate(unsigned char c) {
    if (c >= 0x20 && c <= 0x2f) {
      emit(c);
    } else if (c >= 0x30 && c <= 0x7e) {
      dropEscape(State::Ground);
    } else {
      state = State::Ground;  // no final byte: the ESC and its intermediates stay
      return false;
    }
    return true;
  }

  bool inCsi(unsigned char c) {
    if (c >= 0x40 && c <= 0x7e) {
      state = State::Ground;
    } else if ((c >= 0x20 && c <= 0x3f) || c == kDelete) {
      // parameter and intermediate bytes; DEL is ignored
    } else if (c == kEscape || c == kCancel || c == kSubstitute || c >= 0x80) {
      state = State::Ground;  // the sequence is abandoned; the byte acts on its own
      return false;
    } else {
      ground(c);  // a control byte does its work and the sequence goes on
      state = State::Csi;
    }
    return true;
  }

  void inControlString(unsigned char c) {
    if (c == kBell) {
      state = State::Ground;
    } else if (c == kEscape) {
      // ESC \ ends the string; any other escape ends it too and is read as such.
      escapeAt = written;
      emit(c);
      escapeEndsString = true;
      state = State::Escape;
    }
  }

  void emit(unsigned char c) { line[written++] = static_cast<char>(c); }

  // Keeps line[from, to), ordinary text without ESC, BS or 0x9B.
  void moveText(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (written != from) std::memmove(&line[written], &line[from], to - from);
    std::size_t kept = written;
    written += to - from;
    // Only the last three bytes can hold a character that a 0x9B after them continues.
    if (written - kept >= 3) {
      pendingContinuations = 0;
      kept = written - 3;
    }
    for (; kept < written; ++kept) trackUtf8(static_cast<unsigned char>(line[kept]));
  }

  void dropEscape(State next) {
    written = escapeAt;
    escapeEndsString = false;
    pendingContinuations = 0;
    state = next;
  }

  // Remembers how many continuation bytes would still belong to the current UTF-8
  // character, so that 0x9B inside one is text and not a CSI.
  void trackUtf8(unsigned char c) {
    if (const int length = utf8Length(c)) {
      pendingContinuations = length - 1;
    } else if (isContinuation(c) && pendingContinuations > 0) {
      --pendingContinuations;
    } else {
      pendingContinuations = 0;
    }
  }

  void eraseCharacterBefore() {
    pendingContinuations = 0;
    findSegmentStart();
    if (written == segmentStart) return;
    std::size_t start = written - 1;
    while (start > segmentStart && written - start < 4 &&
           isContinuation(static_cast<unsigned char>(line[start]))) {
      --start;
    }
    const auto length =
        static_cast<std::size_t>(utf8Length(static_cast<unsigned char>(line[start])));
    const bool wholeCharacter = length != 0 && length == written - start;
    written = wholeCharacter ? start : written - 1;
  }

  // Looks for carriage returns only in the text kept since the last look, so that many
  // backspaces on a long line stay linear; a backspace never erases a carriage return.
  void findSegmentStart() {
    const std::size_t from = std::min(searchedForCr, written);
    const std::size_t cr = std::string_view(line.data() + from, written - from)
                               .rfind(static_cast<char>(kCarriageReturn));
    if (cr != std::string_view::npos) segmentStart = from + cr + 1;
    searchedForCr = written;
  }

  std::string& line;
  std::size_t written = 0;
  std::size_t segmentStart = 0;   // where the kept text after the last carriage return begins
  std::size_t searchedForCr = 0;  // line[0, searchedForCr) holds no CR after segmentStart
  std::size_t escapeAt = 0;       // where the ESC of the sequence being read was written
  int pendingContinuations = 0;
  bool escapeEndsString = false;  // the ESC being read came inside a control string
  State state = State::Ground;
};

}  // namespace

void removeTerminalControls(std::string& line) {
  const std::size_t first = findControl(line, 0);
  if (first == line.size()) return;
  ControlRemover(line).run(first);
}

}  // namespace bootrom_classify
