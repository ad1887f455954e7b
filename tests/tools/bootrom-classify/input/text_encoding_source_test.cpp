// The text-encoding layer over a source that starts anew (a followed file replaced): the
// old content's encoding and its unfinished bytes end with it, the new content is
// recognised afresh, and a broken sequence's position counts from the new start. A
// followed file is the only input that restarts, and the tool's tests cannot time a
// replacement between two reads; here the script does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scripted_source.h"
#include "text_encoding_source.h"

namespace bootrom_classify {
namespace {

struct Read {
  std::string text;  // what came, with "|" where the content started anew
  std::vector<std::pair<std::uint64_t, std::string>> broken;
};

Read readAll(std::vector<std::string> pieces, std::size_t restartBefore) {
  auto scripted = std::make_unique<testing::ScriptedSource>(std::move(pieces), true);
  scripted->restartBefore(restartBefore);
  Read read;
  const auto source = withTextDecoding(std::move(scripted),
                                       [&read](std::uint64_t position, const std::string& reason) {
                                         read.broken.emplace_back(position, reason);
                                       });
  char buffer[7];  // small reads: transcoded text must wait for room
  for (std::size_t got; (got = source->read(buffer, sizeof buffer)) != 0;) {
    if (got == ByteSource::kRestart) {
      read.text += '|';
    } else {
      read.text.append(buffer, got);
    }
  }
  return read;
}

const std::string kUtf16LEMark("\xff\xfe", 2);
std::string utf16LE(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(TextEncodingSource, RecognisesTheEncodingAfreshWhenTheContentStartsAnew) {
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {"UTF-16 replaced by plain text",
       {kUtf16LEMark + utf16LE("boot\n"), "DLM,OK\n"},
       "boot\n|DLM,OK\n"},
      {"plain text replaced by UTF-16",
       {"DLM,OK\n", kUtf16LEMark + utf16LE("boot\n")},
       "DLM,OK\n|boot\n"},
      {"a UTF-8 mark in the new content only", {"old\n", "\xef\xbb\xbfnew\n"}, "old\n|new\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = readAll(c.pieces, 1);
    EXPECT_EQ(read.text, c.text);
    EXPECT_TRUE(read.broken.empty());
  }
}

TEST(TextEncodingSource, EndsTheOldContentsUnfinishedCharacterAndCountsFromTheNewStart) {
  // The old UTF-16 content stops in the middle of a character; the new one breaks at its
  // fourth byte (a lone low surrogate after "A").
  const std::string cut = kUtf16LEMark + utf16LE("ab") + "c";
  const std::string broken =
      kUtf16LEMark + utf16LE("A") + std::string("\x00\xdc", 2) + utf16LE("B\n");
  const Read read = readAll({cut, broken}, 1);
  ASSERT_EQ(read.broken.size(), 2u);
  EXPECT_EQ(read.broken[0].first, 6u);  // the old content's lone last byte
  EXPECT_EQ(read.broken[1].first, 4u);  // counted from the new content's start
  EXPECT_EQ(read.text.find("ab"), 0u);
  EXPECT_NE(read.text.find('|'), std::string::npos);
  EXPECT_NE(read.text.find('A'), std::string::npos);
  EXPECT_NE(read.text.find("B\n"), std::string::npos);
}

}  // namespace
}  // namespace bootrom_classify
