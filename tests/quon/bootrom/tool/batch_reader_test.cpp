// Reading an input in batches of whole lines with their line numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch_reader.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Read {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> firstLines;
};

// Writes the content to a temporary file, rewinds it, since writing leaves the position at the
// end, and collects batches until next returns false. The same index in both vectors belongs to
// the same batch.
Read readAll(const std::string& content, std::size_t batchBytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::fwrite(content.data(), 1, content.size(), file.get());
  std::rewind(file.get());
  BatchReader reader(file.get(), batchBytes);
  Read read;
  for (Batch batch; reader.next(batch);) {
    read.texts.push_back(batch.text);
    read.firstLines.push_back(batch.firstLine);
  }
  EXPECT_FALSE(reader.failed());
  return read;
}

TEST(BatchReader, CutsAtLineFeedsAndNumbersTheLines) {
  // Two lines would need six bytes and the limit is four, so each batch holds one line; the last
  // has no line feed to keep.
  const Read read = readAll("ab\ncd\nef\ngh", 4);
  EXPECT_THAT(read.texts, ElementsAre("ab\n", "cd\n", "ef\n", "gh"));
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 2u, 3u, 4u));
}

TEST(BatchReader, FillsABatchWithSeveralLines) {
  const Read read = readAll("a\nb\nc\nd\ne\n", 5);
  EXPECT_THAT(read.texts, ElementsAre("a\nb\n", "c\nd\n", "e\n"));
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 3u, 5u));
}

TEST(BatchReader, HoldsALineLongerThanABatchWhole) {
  const std::string longLine(100, 'x');
  const std::string input = "a\n" + longLine + "\nb\nc";
  const Read read = readAll(input, 8);
  ASSERT_EQ(read.texts.size(), 3u);
  EXPECT_EQ(read.texts[0], "a\n");
  EXPECT_EQ(read.texts[1].substr(0, longLine.size() + 1), longLine + "\n");
  EXPECT_EQ(read.texts[0] + read.texts[1] + read.texts[2], input);
  EXPECT_EQ(read.texts[1].back(), '\n');
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 2u, 4u));
}

TEST(BatchReader, EmptyInputGivesNoBatch) { EXPECT_THAT(readAll("", 8).texts, IsEmpty()); }

TEST(BatchReader, ReportsAReadError) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> directory(std::fopen(".", "rb"), &std::fclose);
  ASSERT_NE(directory, nullptr);
  BatchReader reader(directory.get());
  Batch batch;
  // A read error ends the batches just as the end of input does; only failed() tells the two
  // apart.
  EXPECT_FALSE(reader.next(batch));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), "Is a directory");
}

}  // namespace
}  // namespace bootrom_classify
