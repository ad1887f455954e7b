// The columns a terminal gives a character, which the live view's rows are cut to.
#include "stdout_terminal.h"

#include <gtest/gtest.h>

namespace bootrom_classify {
namespace {

TEST(TerminalColumns, WideCharactersTakeTwo) {
  const struct {
    char32_t c;
    int columns;
  } cases[] = {
    {U'a', 1},
    {U'\u00e9', 1},
    {U'\u4e2d', 2},  // 中
    {U'\uac00', 2},  // Hangul 가
    {U'\uff21', 2},  // fullwidth Ａ
    {U'\u3042', 2},  // Hiragana あ
    {U'\U0001f600', 2},
    {U'\U00020000', 2},
#if !defined(_WIN32)
    {U'\u0301', 0},  // a combining accent: the C library knows it, the table does not
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalColumns(c.c), c.columns) << std::hex << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace bootrom_classify
