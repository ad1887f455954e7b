// The plain start of a text, found eight bytes at a time: every byte that needs an escape
// stops it, at any place in a word, and nothing else does.
#include "plain_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace bootrom_classify {
namespace {

TEST(PlainPrefix, StopsAtTheFirstByteToEscapeWhereverItIs) {
  struct Case {
    char byte;
    bool delPlain;
    bool stops;
  };
  const Case cases[] = {
      {'\0', true, true},    {'\x1f', true, true},  {'"', true, true},    {'\\', true, true},
      {'\x7f', true, false}, {'\x7f', false, true}, {'\x80', true, true}, {'\xff', false, true},
      {'\x20', true, false}, {'~', false, false},   {'\'', true, false},  {'!', true, false},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 20; ++at) {
      for (const std::size_t length : {at + 1, at + 9, std::size_t(40)}) {
        std::string text(length, 'a');
        text[at] = c.byte;
        if (length > at + 3) text[at + 3] = '"';  // a later stop does not count
        const std::size_t expected = c.stops ? at : (length > at + 3 ? at + 3 : length);
        EXPECT_EQ(plainPrefix(text, '"', c.delPlain), expected)
            << int(static_cast<unsigned char>(c.byte)) << " at " << at << " of " << length;
      }
    }
  }
  // Another quote: the double quote is then plain.
  EXPECT_EQ(plainPrefix("abc\"defghij'k", '\'', false), 11u);
  EXPECT_EQ(plainPrefix("", '"', true), 0u);
}

}  // namespace
}  // namespace bootrom_classify
