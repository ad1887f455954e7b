// TextDecoder turns one input, as its reads arrive, into the text the classifier reads:
// a UTF-16 file (as Windows tools save logs) becomes UTF-8, a UTF-8 byte-order mark is
// dropped, and anything else passes byte for byte.
//
//   TextDecoder decoder([&](std::uint64_t position, const std::string& reason) {
//     warn(name, position, reason);
//   });
//   std::string scratch;
//   while (read(buffer)) lines.add(decoder.decode(buffer, scratch));
//   lines.add(decoder.finish(scratch));
//
// The encoding is recognised from the first bytes: EF BB BF (UTF-8 with a mark), FF FE
// (UTF-16LE), FE FF (UTF-16BE); the mark itself is dropped. Without a mark the input is
// taken as bytes, unchanged. Until three bytes have been seen (or two that can begin no
// mark but UTF-16's) nothing is decided and nothing is returned; `finish` settles an
// input shorter than that.
//
// UTF-16 is transcoded as it arrives: any split of the input into reads, inside a code
// unit or a surrogate pair included, gives the same text, and at most one code unit and
// one byte are held between reads. A broken sequence (an unpaired surrogate, an odd byte
// at the end) is reported with the position of its first byte in the input (the mark
// counts) and written as U+FFFD; decoding goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bootrom_classify {

enum class Encoding { Undecided, Bytes, Utf8WithMark, Utf16LE, Utf16BE };

class TextDecoder {
 public:
  using BrokenReport = std::function<void(std::uint64_t position, const std::string& reason)>;

  explicit TextDecoder(BrokenReport onBroken);

  // The text of the next bytes of the input, as UTF-8: `bytes` itself (or its tail, after
  // a UTF-8 mark) when they pass unchanged, otherwise a view of `scratch`, which the call
  // overwrites. The view is valid until `bytes` or `scratch` changes.
  std::string_view decode(std::string_view bytes, std::string& scratch);
  // The end of the input: what was still held (a short input, a broken UTF-16 ending).
  std::string_view finish(std::string& scratch);

  Encoding encoding() const { return current; }

 private:
  // Feeds bytes of the head until the encoding is known; returns how many it took.
  std::size_t decideFrom(std::string_view bytes);
  // Writes the UTF-8 of these bytes into `out` (which it resizes).
  void transcode(std::string_view bytes, std::string& out);
  void takeUnit(std::uint16_t unit, std::uint64_t position, char*& cursor);
  void broken(std::uint64_t position, const char* reason, char*& cursor);

  BrokenReport onBroken;
  Encoding current = Encoding::Undecided;
  std::string head;                      // the first bytes, while the encoding is undecided
  std::uint64_t position = 0;            // of the next byte in the input
  std::optional<unsigned char> oddByte;  // the first byte of a UTF-16 unit split by a read
  std::uint16_t highSurrogate = 0;       // a high surrogate waiting for its low half
  std::uint64_t highSurrogatePosition = 0;
};

}  // namespace bootrom_classify
