// Text from a capture as the tool shows it: hostile control sequences (C0, C1 raw and in
// UTF-8, OSC ended by BEL or ST, escapes cut in two) come out as visible escapes, and
// nothing a terminal would act on is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shown_text.h"
#include "utf8_text.h"

namespace bootrom_classify {
namespace {

// Nothing a terminal acts on: no C0 byte, no DEL, no C1 control, only well-formed UTF-8.
bool inert(const std::string& shown) {
  for (std::size_t at = 0; at < shown.size();) {
    const Utf8Character c = utf8CharacterAt(shown, at);
    if (!c.wellFormed || c.codePoint < 0x20 || (c.codePoint >= 0x7f && c.codePoint < 0xa0)) {
      return false;
    }
    at += c.length;
  }
  return true;
}

TEST(ShownText, HostileSequencesBecomeVisibleEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain /fw/a.bin 35%", "plain /fw/a.bin 35%"},
      {"caf\xc3\xa9 \xe5\x9b\xba\xe4\xbb\xb6",
       "caf\xc3\xa9 \xe5\x9b\xba\xe4\xbb\xb6"},  // UTF-8 stays
      {"\x1b[2J\x1b[32mALL FILES OK", "\\x1b[2J\\x1b[32mALL FILES OK"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},      // OSC ended by BEL
      {"\x1b]2;owned\x1b\\", "\\x1b]2;owned\\x1b\\"},  // OSC ended by ESC backslash
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // CSI in UTF-8
      {"\xc2\x9d"
       "0;t\xc2\x9c",
       "\\xc2\\x9d0;t\\xc2\\x9c"},  // OSC and ST in UTF-8
      {"\x9b"
       "2J \x9d"
       "0;t\x9c",
       "\\x9b2J \\x9d0;t\\x9c"},       // raw C1 bytes
      {"\x1b\r[2J", "\\x1b\\x0d[2J"},  // an escape cut by a CR
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"\xc2", "\\xc2"},                 // cut short
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 shows
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownText(c.text), c.shown) << ::testing::PrintToString(c.text);
    EXPECT_TRUE(inert(shownText(c.text))) << ::testing::PrintToString(c.text);
  }
}

TEST(ShownText, AnyBytesComeOutInert) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 16, '\0');
    for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? 0xc2 : random() % 256);
    ASSERT_TRUE(inert(shownText(text))) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace bootrom_classify
