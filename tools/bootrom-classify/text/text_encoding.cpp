#include "text_encoding.h"

#include "utf8_text.h"

#include <utility>

namespace bootrom_classify {
namespace {

struct Mark {
  std::string_view bytes;
  Encoding encoding;
};

constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", Encoding::Utf8WithMark},
    {"\xFF\xFE", Encoding::Utf16LE},
    {"\xFE\xFF", Encoding::Utf16BE},
};

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The most bytes that transcoding `size` bytes of UTF-16 writes: three per code unit,
// one unit more for a byte held from the read before, and a replacement character for a
// high surrogate held from it.
std::size_t mostUtf8Bytes(std::size_t size) { return 2 * size + 8; }

void appendUtf8(char*& cursor, std::uint32_t codePoint) { cursor = writeUtf8(cursor, codePoint); }

}  // namespace

TextDecoder::TextDecoder(BrokenReport onBroken) : onBroken(std::move(onBroken)) {}

std::size_t TextDecoder::decideFrom(std::string_view bytes) {
  std::size_t taken = 0;
  while (current == Encoding::Undecided && taken < bytes.size()) {
    head.push_back(bytes[taken++]);
    bool couldStillBeAMark = false;
    for (const Mark& mark : kMarks) {
      if (head == mark.bytes) {
        current = mark.encoding;
        head.clear();  // the mark is dropped
        return taken;
      }
      // Compares `head` with an equally long beginning of the mark: after FF the UTF-16LE mark is
      // still possible, after FF 41 none is and the input counts as bytes.
      couldStillBeAMark |= mark.bytes.substr(0, head.size()) == head;
    }
    if (!couldStillBeAMark) current = Encoding::Bytes;
  }
  return taken;
}

std::string_view TextDecoder::decode(std::string_view bytes, std::string& scratch) {
  std::string_view rest = bytes;
  if (current == Encoding::Undecided) {
    // Must be read before `decideFrom`, which adds bytes of this read to `head`.
    const bool heldBefore = !head.empty();
    rest.remove_prefix(decideFrom(bytes));
    position += bytes.size() - rest.size();
    if (current == Encoding::Undecided) return {};
    if (current == Encoding::Bytes) {
      // No mark: the head is text. It lies in `bytes` unless earlier reads brought some.
      position += rest.size();
      if (!heldBefore) {
        head.clear();
        return bytes;
      }
      // `head` has bytes of earlier reads and those just taken from this one: reads EF, then 41
      // 42, leave EF 41 in it and 42 in `rest`.
      scratch.assign(head).append(rest);
      head.clear();
      return scratch;
    }
  }
  switch (current) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
      scratch.clear();
      transcode(rest, scratch);
      return scratch;
    default:
      position += rest.size();
      return rest;
  }
}

std::string_view TextDecoder::finish(std::string& scratch) {
  scratch.clear();
  if (current == Encoding::Undecided) {
    // Shorter than any mark it began like: plain bytes.
    current = Encoding::Bytes;
    scratch.swap(head);
    return scratch;
  }
  // Room for the two replacement characters, three bytes each, that the checks below can write.
  // The surrogate comes first because it stands before the odd byte in the input.
  scratch.resize(mostUtf8Bytes(0));
  char* cursor = scratch.data();
  if (highSurrogate != 0) {
    broken(highSurrogatePosition, "high surrogate at the end of the input", cursor);
    highSurrogate = 0;
  }
  if (oddByte) {
    broken(position - 1, "odd byte at the end of the input", cursor);
    oddByte.reset();
  }
  scratch.resize(static_cast<std::size_t>(cursor - scratch.data()));
  return scratch;
}

void TextDecoder::transcode(std::string_view bytes, std::string& out) {
  out.resize(mostUtf8Bytes(bytes.size()));
  char* cursor = out.data();
  const bool littleEndian = current == Encoding::Utf16LE;
  auto unitOf = [littleEndian](unsigned char first, unsigned char second) {
    return static_cast<std::uint16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
  };
  std::size_t i = 0;
  if (oddByte && !bytes.empty()) {
    // `position` still counts only the earlier reads here, so the held byte, the last of them, is
    // at `position - 1`.
    takeUnit(unitOf(*oddByte, static_cast<unsigned char>(bytes[0])), position - 1, cursor);
    oddByte.reset();
    i = 1;
  }
  for (; i + 2 <= bytes.size(); i += 2) {
    const std::uint16_t unit =
        unitOf(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
    // With a high surrogate held, even ASCII must go through `takeUnit`, which writes the
    // replacement for the surrogate ahead of it.
    if (unit < 0x80 && highSurrogate == 0) {
      *cursor++ = static_cast<char>(unit);  // ASCII, the common case
    } else {
      takeUnit(unit, position + i, cursor);
    }
  }
  if (i < bytes.size()) oddByte = static_cast<unsigned char>(bytes[i]);
  position += bytes.size();
  out.resize(static_cast<std::size_t>(cursor - out.data()));
}

void TextDecoder::takeUnit(std::uint16_t unit, std::uint64_t unitPosition, char*& cursor) {
  if (highSurrogate != 0) {
    if (isLowSurrogate(unit)) {
      // Each half brings ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      appendUtf8(cursor, 0x10000 + ((highSurrogate - 0xD800u) << 10) + (unit - 0xDC00u));
      highSurrogate = 0;
      return;
    }
    // Only the held surrogate is given up; the current unit is still handled below and may itself
    // be a high surrogate that starts a new wait.
    broken(highSurrogatePosition, "high surrogate without its low half", cursor);
    highSurrogate = 0;
  }
  if (isHighSurrogate(unit)) {
    highSurrogate = unit;
    highSurrogatePosition = unitPosition;
  } else if (isLowSurrogate(unit)) {
    broken(unitPosition, "low surrogate without its high half", cursor);
  } else {
    appendUtf8(cursor, unit);
  }
}

void TextDecoder::broken(std::uint64_t brokenPosition, const char* reason, char*& cursor) {
  appendUtf8(cursor, kReplacementCharacter);
  if (onBroken) onBroken(brokenPosition, reason);
}

}  // namespace bootrom_classify
