#include "prefix_hint.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "arrival_stamp.h"
#include "record_output.h"
#include "time_prefix.h"

namespace bootrom_classify {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool wordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where the boot-ROM text (DLM, EXT, ECODE,) whose comma is at `comma` begins; kNone
// when the bytes before the comma are none of them.
std::size_t textEndingAt(const char* at, std::size_t comma) {
  const char last = at[comma - 1];
  if (last == 'M' && at[comma - 2] == 'L' && at[comma - 3] == 'D') return comma - 3;
  if (last == 'T' && at[comma - 2] == 'X' && at[comma - 3] == 'E') return comma - 3;
  if (last == 'E' && comma >= 5 && at[comma - 2] == 'D' && at[comma - 3] == 'O' &&
      at[comma - 4] == 'C' && at[comma - 5] == 'E') {
    return comma - 5;
  }
  return kNone;
}

// mayEndText(at): nonzero when one of the kBlock bytes at `at` is a comma after an M, T or
// E (the last letters of DLM, EXT, ECODE); `at[-1]` is read too. The letters are looked
// at only where there is a comma.
#if defined(__SSE2__)
constexpr std::size_t kBlock = 16;

int mayEndText(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const int commas = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  if (commas == 0) return 0;
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
  const __m128i letters = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('M')),
                                                    _mm_cmpeq_epi8(before, _mm_set1_epi8('T'))),
                                       _mm_cmpeq_epi8(before, _mm_set1_epi8('E')));
  return commas & _mm_movemask_epi8(letters);
}
#else
constexpr std::size_t kBlock = 8;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kLowSeven = 0x7f7f7f7f7f7f7f7full;

// The high bit of each byte of `word` that is `byte`, and no other bit.
std::uint64_t bytesThatAre(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (kEveryByte * static_cast<unsigned char>(byte));
  return ~(((x & kLowSeven) + kLowSeven) | x | kLowSeven);
}

std::uint64_t mayEndText(const char* at) {
  std::uint64_t word, before;
  std::memcpy(&word, at, 8);
  const std::uint64_t commas = bytesThatAre(word, ',');
  if (commas == 0) return 0;
  std::memcpy(&before, at - 1, 8);
  return commas &
         (bytesThatAre(before, 'M') | bytesThatAre(before, 'T') | bytesThatAre(before, 'E'));
}
#endif

// The boot-ROM text whose comma is among the `count` bytes from `from`, as bootRomText.
std::size_t textWithCommaIn(const char* at, std::size_t from, std::size_t count) {
  for (std::size_t comma = from; comma < from + count; ++comma) {
    if (at[comma] != ',') continue;
    const std::size_t start = textEndingAt(at, comma);
    if (start != kNone && (start == 0 || !wordCharacter(at[start - 1]))) return start;
  }
  return kNone;
}

// Where the first boot-ROM text of `line` begins that does not go on from a word ("NEXT,"
// is none), looked for only where a prefix may end; kNone for none. A block of bytes at a
// time, without a branch for each comma: a line seldom holds one after M, T or E. The
// last block ends at the end of the window (overlapping the one before it), so that only
// lines shorter than a block are looked at byte by byte.
std::size_t bootRomText(std::string_view line) {
  const char* const at = line.data();
  const std::size_t end = std::min(line.size(), PrefixSightings::kLongestPrefix + 6);
  constexpr std::size_t kFirstComma = 3;  // of "DLM," at the start
  if (end < kFirstComma + kBlock) {
    return end > kFirstComma ? textWithCommaIn(at, kFirstComma, end - kFirstComma) : kNone;
  }
  for (std::size_t block = kFirstComma;; block += kBlock) {
    block = std::min(block, end - kBlock);
    if (mayEndText(at + block) != 0) {
      const std::size_t start = textWithCommaIn(at, block, kBlock);
      if (start != kNone) return start;
    }
    if (block + kBlock == end) return kNone;
  }
}

void appendHex(std::string& out, unsigned char byte) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

// `text` as a regular expression that matches it with other digits (see prefixPattern).
void appendPattern(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (std::isdigit(byte)) {
      out += "\\d+";
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    if (byte < 0x20 || byte >= 0x7f || c == '\'') {
      appendHex(out, byte);
    } else {
      if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
      out += c;
    }
    ++i;
  }
}

}  // namespace

void PrefixSightings::look(std::string_view line, const TimePrefix* timePrefix) {
  // A --prefix takes an arrival stamp off before its own form: the form to suggest is
  // that of what follows the stamp, which the live run with --save-stamps then takes too.
  TimeStamp arrival;
  stripArrivalStamp(line, arrival);
  const std::size_t text = bootRomText(line);
  if (text == 0 || text == kNone) return;
  Example example{std::string(line.substr(0, text))};
  if (timePrefix != nullptr) {
    std::string_view rest = line;
    TimeStamp stamp;
    if (timePrefix->strip(rest, stamp)) {
      const std::size_t stripped = line.size() - rest.size();
      // The time prefix was all there was before the text: the line is just not one the
      // boot ROM writes.
      if (stripped >= text) return;
      example.timeAt = example.prefix.substr(0, stripped).find(stamp.text);
      if (example.timeAt != kNone) example.timeLength = stamp.text.size();
    }
  }
  ++count;
  seen.push_back(std::move(example));
  if (seen.size() == kExamples) done = stoppedEarly = true;
}

void PrefixSightings::add(const PrefixSightings& later) {
  count += later.count;
  stoppedEarly = stoppedEarly || later.stoppedEarly;
  for (const Example& example : later.seen) {
    if (seen.size() == kExamples) break;
    seen.push_back(example);
  }
}

std::string prefixPattern(const PrefixSightings::Example& example) {
  const std::string_view prefix = example.prefix;
  std::string out;
  if (example.timeAt == kNone) {
    appendPattern(out, prefix);
    return out;
  }
  appendPattern(out, prefix.substr(0, example.timeAt));
  out += "(?<time>";
  appendPattern(out, prefix.substr(example.timeAt, example.timeLength));
  out += ')';
  appendPattern(out, prefix.substr(example.timeAt + example.timeLength));
  return out;
}

std::optional<std::string> prefixHint(const std::string& name, const PrefixSightings& sightings) {
  if (sightings.lines() == 0) return std::nullopt;
  const PrefixSightings::Example& first = sightings.examples().front();
  std::string hint = name + ": no boot-ROM line recognised, but ";
  if (sightings.linesAtLeast()) hint += "at least ";
  hint += std::to_string(sightings.lines());
  hint += sightings.lines() == 1 ? " line holds" : " lines hold";
  hint += " boot-ROM text after a prefix such as '";
  appendEscaped(hint, first.prefix, '\'');
  hint += "'; try --prefix '" + prefixPattern(first) + "'";
  return hint;
}

}  // namespace bootrom_classify
