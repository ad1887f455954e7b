// Reading an input in batches of whole lines with their line numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "batch_reader.h"
#include "temporary_stream.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zib::telvik::quon::testing::TemporaryStream;

// Feeds small texts to a BatchReader through a temporary stream and compares the batches with
// literal expectations. readAll calls next until it returns false, collects texts and first line
// numbers at matching indexes, and checks that the input ended without a failure. The read-error
// test drives the reader itself, since there failed() has to be true.
void closeDescriptor(std::FILE* stream) {
#if defined(_WIN32)
  _close(_fileno(stream));
#else
  close(fileno(stream));
#endif
}

struct Read {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> firstLines;
};

Read readAll(const std::string& content, std::size_t batchBytes) {
  TemporaryStream file(content);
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
  // The stream's file descriptor is closed under it: every read fails, on every platform.
  TemporaryStream file("abc\n");
  // closeDescriptor takes the descriptor from this stream, so a null stream has to end the test
  // here.
  ASSERT_NE(file.get(), nullptr);
  closeDescriptor(file.get());
  BatchReader reader(file.get());
  Batch batch;
  EXPECT_FALSE(reader.next(batch));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), std::strerror(EBADF));
}

}  // namespace
}  // namespace bootrom_classify
