// TextDecoder: encodings recognised from the mark, the same text for any split of the
// input into reads, and broken UTF-16 reported where it is.
#include "text_encoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bootrom_classify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

using Report = std::pair<std::uint64_t, std::string>;

struct Decoded {
  std::string text;
  std::vector<Report> reports;
  Encoding encoding = Encoding::Undecided;
};

// Decodes `input` in the reads that the cut positions give.
Decoded decodeInReads(const std::string& input, const std::vector<std::size_t>& cuts) {
  Decoded decoded;
  TextDecoder decoder([&decoded](std::uint64_t position, const std::string& reason) {
    decoded.reports.emplace_back(position, reason);
  });
  std::string scratch;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoded.text.append(decoder.decode(std::string_view(input).substr(from, cut - from), scratch));
    from = cut;
  }
  decoded.text.append(decoder.decode(std::string_view(input).substr(from), scratch));
  decoded.text.append(decoder.finish(scratch));
  decoded.encoding = decoder.encoding();
  return decoded;
}

// "A€😀\r\nB": one, two and three UTF-8 bytes, a surrogate pair in UTF-16.
const std::string kUtf8 = "A\xe2\x82\xac\xf0\x9f\x98\x80\r\nB";
const std::string kUtf16LE = std::string(
    "\xff\xfe"
    "A\0\xac\x20\x3d\xd8\x00\xde\r\0\n\0B\0",
    16);
const std::string kUtf16BE = std::string("\xfe\xff\0A\x20\xac\xd8\x3d\xde\x00\0\r\0\n\0B", 16);

// Every way of cutting `input` into at most three reads gives `expected` and `encoding`.
void expectSameForEverySplit(const std::string& input, const std::string& expected,
                             Encoding encoding) {
  for (std::size_t first = 0; first <= input.size(); ++first) {
    for (std::size_t second = first; second <= input.size(); ++second) {
      SCOPED_TRACE("reads cut at " + std::to_string(first) + " and " + std::to_string(second));
      const Decoded decoded = decodeInReads(input, {first, second});
      ASSERT_EQ(decoded.text, expected);
      ASSERT_THAT(decoded.reports, IsEmpty());
      ASSERT_EQ(decoded.encoding, encoding);
    }
  }
}

TEST(TextDecoder, TranscodesUtf16ForEverySplitOfTheInput) {
  expectSameForEverySplit(kUtf16LE, kUtf8, Encoding::Utf16LE);
  expectSameForEverySplit(kUtf16BE, kUtf8, Encoding::Utf16BE);
}

TEST(TextDecoder, TranscodesUtf16ReadByteByByte) {
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < kUtf16LE.size(); ++i) everyByte.push_back(i);
  EXPECT_EQ(decodeInReads(kUtf16LE, everyByte).text, kUtf8);
  EXPECT_EQ(decodeInReads(kUtf16BE, everyByte).text, kUtf8);
}

TEST(TextDecoder, DropsAUtf8MarkForEverySplit) {
  expectSameForEverySplit("\xef\xbb\xbf" + kUtf8, kUtf8, Encoding::Utf8WithMark);
}

TEST(TextDecoder, PassesInputWithoutAMarkUnchanged) {
  // Beginnings of marks that turn out to be text, a mark that is not at the start, and
  // bytes that are not UTF-8 at all.
  for (const std::string& input :
       {std::string("DLM,DEEPSLEEP IN\r\n"),
        std::string("\xef\xbb"
                    "A"),
        std::string("\xef"
                    "A"),
        std::string("\xff\xff\xfe"), std::string("\xfe\xfe"), std::string("A\xef\xbb\xbf"),
        std::string("\0\xff\xfe", 3), kUtf8}) {
    SCOPED_TRACE(input);
    expectSameForEverySplit(input, input, Encoding::Bytes);
  }
}

TEST(TextDecoder, SettlesAShortInputAtTheEnd) {
  for (const std::string input : {"", "\xef", "\xef\xbb", "\xff", "\xfe"}) {
    SCOPED_TRACE(input);
    TextDecoder decoder(nullptr);
    std::string scratch;
    EXPECT_EQ(decoder.decode(input, scratch), "");
    EXPECT_EQ(decoder.encoding(), Encoding::Undecided);
    EXPECT_EQ(decoder.finish(scratch), input);
    EXPECT_EQ(decoder.encoding(), Encoding::Bytes);
  }
}

TEST(TextDecoder, DecidesUtf16AtItsTwoByteMark) {
  TextDecoder decoder(nullptr);
  std::string scratch;
  decoder.decode("\xff", scratch);
  EXPECT_EQ(decoder.encoding(), Encoding::Undecided);
  decoder.decode("\xfe", scratch);
  EXPECT_EQ(decoder.encoding(), Encoding::Utf16LE);
}

// Plain bytes and UTF-8 after its mark are handed back where they lie, not copied.
TEST(TextDecoder, ReturnsPlainBytesWithoutCopying) {
  TextDecoder plain(nullptr);
  std::string scratch;
  const std::string first = "DLM,[main.bin] 35%\n";
  const std::string second = "DLM,DEEPSLEEP IN\n";
  EXPECT_EQ(plain.decode(first, scratch).data(), first.data());
  EXPECT_EQ(plain.decode(second, scratch).data(), second.data());

  TextDecoder marked(nullptr);
  const std::string withMark = "\xef\xbb\xbf" + first;
  const std::string_view text = marked.decode(withMark, scratch);
  EXPECT_EQ(text.data(), withMark.data() + 3);
  EXPECT_EQ(text, first);
  EXPECT_EQ(marked.decode(second, scratch).data(), second.data());
}

// UTF-16LE: mark, A, a high surrogate alone, B, a low surrogate alone, C, then a high
// surrogate, another that pairs with the low half after it, and an odd byte.
const std::string kBrokenUtf16LE = std::string(
    "\xff\xfe"
    "A\0\x00\xd8"
    "B\0\x00\xdc"
    "C\0\x3d\xd8\x3d\xd8\x00\xde"
    "D",
    19);

TEST(TextDecoder, ReportsBrokenUtf16WhereItIsForEverySplit) {
  const std::string fffd = "\xef\xbf\xbd";
  for (std::size_t cut = 0; cut <= kBrokenUtf16LE.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Decoded decoded = decodeInReads(kBrokenUtf16LE, {cut});
    EXPECT_EQ(decoded.text, "A" + fffd + "B" + fffd + "C" + fffd + "\xf0\x9f\x98\x80" + fffd);
    EXPECT_THAT(decoded.reports, ElementsAre(Pair(4u, "high surrogate without its low half"),
                                             Pair(8u, "low surrogate without its high half"),
                                             Pair(12u, "high surrogate without its low half"),
                                             Pair(18u, "odd byte at the end of the input")));
  }
}

TEST(TextDecoder, ReportsAHighSurrogateAtTheEnd) {
  const Decoded decoded = decodeInReads(std::string("\xfe\xff\0A\xd8\x3d", 6), {5});
  EXPECT_EQ(decoded.text, "A\xef\xbf\xbd");
  EXPECT_THAT(decoded.reports, ElementsAre(Pair(4u, "high surrogate at the end of the input")));
}

}  // namespace
}  // namespace bootrom_classify
