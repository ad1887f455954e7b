#include "terminal_controls.h"

#include "utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether a word holds ESC, BS or 0x9B (exact). Without its high bit, 0x9B is ESC.
constexpr bool hasZeroByte(std::uint64_t x) {
  return ((x - kEachByteOne) & ~x & (kEachByteOne * 0x80)) != 0;
}
constexpr bool holdsControl(std::uint64_t word) {
  return hasZeroByte((word & (kEachByteOne * 0x7f)) ^ (kEachByteOne * kEscape)) ||
         hasZeroByte(word ^ (kEachByteOne * kBackspace));
}

std::size_t findControlInBytes(const char* data, std::size_t from, std::size_t to) {
  for (std::size_t j = from; j < to; ++j) {
    if (startsControl(static_cast<unsigned char>(data[j]))) return j;
  }
  return to;
}

// The index of the first ESC, BS or 0x9B at or after `from`, or `size`: sixteen bytes at
// a time where SSE2 is there (every x86-64), else eight.
std::size_t findControl(const char* data, std::size_t size, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
  const __m128i backspace = _mm_set1_epi8(static_cast<char>(kBackspace));
  const __m128i csi = _mm_set1_epi8(static_cast<char>(kCsi8Bit));
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, escape), _mm_cmpeq_epi8(bytes, backspace)),
                     _mm_cmpeq_epi8(bytes, csi));
    if (const int mask = _mm_movemask_epi8(hits))
      return i + static_cast<unsigned>(__builtin_ctz(mask));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (holdsControl(word)) return findControlInBytes(data, i, i + 8);
  }
  return findControlInBytes(data, i, size);
}

// Rewrites a line in place; the text kept so far is line[0, written). Runs of ordinary
// text between controls move in one piece.
class ControlRemover {
 public:
  ControlRemover(char* line, std::size_t size) : line(line), size(size) {}

  // `firstControl`: the index of the line's first ESC, BS or 0x9B. Returns the length of
  // what the line keeps.
  std::size_t run(std::size_t firstControl) {
    moveText(0, firstControl);
    std::size_t read = firstControl;
    while (read < size) {
      if (state == State::Ground) {
        const std::size_t next = findControl(line, size, read);
        moveText(read, next);
        read = next;
        if (read == size) break;
      }
      if (step(static_cast<unsigned char>(line[read]))) ++read;
    }
    // A CSI or control string still open at the end goes, and so does the ESC that ended
    // a control string; any other ESC that has not become a sequence stays (it was
    // written as it came).
    if (state == State::Escape && escapeEndsString) written = escapeAt;
    return written;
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
    } else if (isUtf8Continuation(c) && pendingContinuations > 0) {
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
           isUtf8Continuation(static_cast<unsigned char>(line[start]))) {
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
    const std::size_t cr =
        std::string_view(line + from, written - from).rfind(static_cast<char>(kCarriageReturn));
    if (cr != std::string_view::npos) segmentStart = from + cr + 1;
    searchedForCr = written;
  }

  char* const line;
  const std::size_t size;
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
  const std::size_t first = findControl(line.data(), line.size(), 0);
  if (first == line.size()) return;
  line.resize(ControlRemover(line.data(), line.size()).run(first));
}

void removeTerminalControlsFromLines(std::string& text) {
  char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t read = 0;     // the start of the first line not yet looked at
  std::size_t written = 0;  // text[0, written) is done
  auto keep = [&](std::size_t from, std::size_t length) {
    if (written != from) std::memmove(data + written, data + from, length);
    written += length;
  };
  for (std::size_t control; (control = findControl(data, size, read)) != size;) {
    // Lines without controls before it move in one piece. `read` starts a line, so the
    // search back for the line feed before the control stops there at the latest.
    std::size_t lineStart = read;
    if (control > read) {
      const std::size_t before = text.rfind('\n', control - 1);
      if (before != std::string::npos && before >= read) lineStart = before + 1;
    }
    keep(read, lineStart - read);
    const std::size_t lineFeed = std::min(text.find('\n', control), size);
    const std::size_t first = control - lineStart;
    keep(lineStart, ControlRemover(data + lineStart, lineFeed - lineStart).run(first));
    if (lineFeed == size) {
      read = size;
      break;
    }
    keep(lineFeed, 1);
    read = lineFeed + 1;
  }
  keep(read, size - read);
  text.resize(written);
}

}  // namespace bootrom_classify
