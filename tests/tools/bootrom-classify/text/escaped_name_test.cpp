// Names carried in UTF-8: every byte string has one spelling, that spelling gives the bytes
// back, and nothing else reads as a name.
#include "escaped_name.h"

#include <gtest/gtest.h>

#include <string>

namespace bootrom_classify {
namespace {

const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD

TEST(EscapedName, EveryNameComesBackAndNamesStayDistinct) {
  const struct {
    std::string bytes;
    std::string escaped;
  } cases[] = {
      {"visit-12.log", "visit-12.log"},
      {"C:\\captures\\x41.log", "C:\\captures\\x41.log"},  // backslashes stay
      {"K\xC3\xA4"
       "fer.log",
       "K\xC3\xA4"
       "fer.log"},  // UTF-8 stays
      {"k\xE4"
       "fer.log",
       "k" + kMark + "E4fer.log"},
      {"k\xF6"
       "fer.log",
       "k" + kMark + "F6fer.log"},
      {"k" + kMark + "E4fer.log", "k" + kMark + kMark + "E4fer.log"},  // a U+FFFD of its own
      {"\xC3", kMark + "C3"},                                          // a character cut short
      {"\xED\xA0\x80", kMark + "ED" + kMark + "A0" + kMark + "80"},    // a surrogate
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapedName(c.bytes), c.escaped);
    EXPECT_EQ(unescapedName(c.escaped), c.bytes);
  }
}

TEST(EscapedName, ASpellingThatNoNameHasIsRefused) {
  for (const std::string& text : {
           kMark,                        // nothing after the mark
           kMark + "E",                  // one digit
           kMark + "e4",                 // small letters
           kMark + "zz",                 // not hexadecimal
           kMark + "41",                 // "A", which is written as itself
           kMark + "C3" + kMark + "A4",  // bytes that make a character
           std::string("k\xE4"
                       "fer.log"),  // not UTF-8 at all
       }) {
    EXPECT_FALSE(unescapedName(text)) << text;
  }
}

}  // namespace
}  // namespace bootrom_classify
