// What counts as text: control bytes and broken UTF-8 are not, console text is, wherever
// in a word of eight the odd byte stands.
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bootrom_classify {
namespace {

TEST(NonTextBytes, CountsControlsAndBrokenUtf8) {
  const struct {
    std::string text;
    std::size_t nonText;
  } cases[] = {
      {"", 0},
      {"DLM,[main.bin] 35%\r\n\tindented\n", 0},
      {"\x1b[31mred\x1b[0m", 0},  // ESC: a console's colours are text
      {std::string("a\0b\x07"
                   "c\x7f"
                   "d\x1f",
                   8),
       4},
      {"\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9 \xf0\x9f\x98\x80", 0},  // 中文 é 😀
      {"\x80", 1},                                                // a stray continuation byte
      {"\xc3", 1},                                                // cut short at the end
      {"\xe4\xb8x", 2},                                           // cut short by ASCII
      {"\xc0\xaf", 2},                                            // overlong '/'
      {"\xe0\x80\xaf", 3},                                        // overlong, three bytes
      {"\xed\xa0\x80", 3},                                        // a surrogate
      {"\xf4\x90\x80\x80", 4},                                    // past U+10FFFF
      {"\xf5\x80", 2},
      {std::string(100, '\xff'), 100},  // a port at the wrong speed reads bytes like these
  };
  for (const auto& c : cases) EXPECT_EQ(nonTextBytes(c.text), c.nonText) << c.text;
}

TEST(NonTextBytes, TheOddByteIsFoundAtAnyPlaceInAWord) {
  const struct {
    char byte;
    std::size_t nonText;
  } cases[] = {{'\0', 1},   {'\x01', 1}, {'\x1f', 1}, {'\x7f', 1}, {'\x80', 1},
               {'\xff', 1}, {' ', 0},    {'~', 0},    {'\n', 0},   {'\x1b', 0}};
  for (const auto& c : cases) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string text(24, 'a');
      text[at] = c.byte;
      EXPECT_EQ(nonTextBytes(text), c.nonText) << int(c.byte) << " at " << at;
    }
  }
}

TEST(Utf8CharacterAt, GivesCodePointAndLength) {
  const std::string text = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xff";
  const struct {
    std::size_t at;
    char32_t codePoint;
    std::size_t length;
    bool wellFormed;
  } cases[] = {{0, U'a', 1, true},          {1, U'\u00e9', 2, true}, {3, U'\u4e2d', 3, true},
               {6, U'\U0001f600', 4, true}, {10, 0xff, 1, false},    {7, 0x9f, 1, false}};
  for (const auto& c : cases) {
    const Utf8Character character = utf8CharacterAt(text, c.at);
    EXPECT_EQ(character.codePoint, c.codePoint) << c.at;
    EXPECT_EQ(character.length, c.length) << c.at;
    EXPECT_EQ(character.wellFormed, c.wellFormed) << c.at;
  }
}

}  // namespace
}  // namespace bootrom_classify
