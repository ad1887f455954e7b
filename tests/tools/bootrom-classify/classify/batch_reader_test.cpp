// Reading an input in batches of whole physical lines with their line numbers: from a
// file, from a live source, across a restart, with overlong lines and read errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_reader.h"
#include "scripted_source.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScriptedSource;

struct Read {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> firstLines;
  std::vector<std::uint64_t> overlong;
  std::string error;
};

Read readAll(ByteSource& source, std::size_t batchBytes, std::size_t maxLine = 1 << 20) {
  BatchReader reader(source, batchBytes, maxLine);
  Read read;
  for (Batch batch; reader.next(batch);) {
    read.texts.push_back(batch.text);
    read.firstLines.push_back(batch.firstLine);
    for (const std::uint64_t line : batch.overlongLines) read.overlong.push_back(line);
  }
  read.error = reader.error();
  return read;
}

Read readAll(const std::string& content, std::size_t batchBytes, std::size_t maxLine = 1 << 20) {
  ScriptedSource source({content}, false);
  return readAll(source, batchBytes, maxLine);
}

TEST(BatchReader, CutsAtLineFeedsAndNumbersTheLines) {
  const Read read = readAll("ab\ncd\nef\ngh", 4);
  EXPECT_THAT(read.texts, ElementsAre("ab\n", "cd\n", "ef\n", "gh"));
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 2u, 3u, 4u));
  EXPECT_THAT(read.error, IsEmpty());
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
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 2u, 4u));
}

TEST(BatchReader, EmptyInputGivesNoBatch) { EXPECT_THAT(readAll("", 8).texts, IsEmpty()); }

// A line longer than the limit is left out, an empty line in its place, wherever it
// falls: within one read, across reads, or at the end of the input.
TEST(BatchReader, LeavesOutOverlongLinesAndKeepsTheNumbering) {
  const std::string big(50, 'x');
  struct Case {
    std::vector<std::string> pieces;
    std::string text;
    std::vector<std::uint64_t> overlong;
  };
  const std::vector<Case> cases = {
      {{"a\n" + big + "\nb\n"}, "a\n\nb\n", {2}},
      {{"a\n" + big.substr(0, 30), big.substr(30) + "yyyyy", "zz\nb\n"}, "a\n\nb\n", {2}},
      {{"a\n", big}, "a\n\n", {2}},
      {{big + "\n" + big + "\n"}, "\n\n", {1, 2}},
  };
  for (const Case& c : cases) {
    ScriptedSource source(c.pieces, false);
    const Read read = readAll(source, 1 << 10, 20);
    std::string text;
    for (const std::string& t : read.texts) text += t;
    EXPECT_EQ(text, c.text) << c.pieces.size();
    EXPECT_EQ(read.overlong, c.overlong) << c.text;
  }
}

// From a live source each line is handed on as soon as its line feed is there, without
// reading on: the reader asks for nothing more before it hands the batch out.
TEST(BatchReader, HandsOnEachLineOfALiveSourceAtOnce) {
  ScriptedSource source({"DLM,DEEPSLEEP", " IN\nDLM,", "DEEPSLEEP OUT\n", "x"}, true);
  BatchReader reader(source);
  Batch batch;
  ASSERT_TRUE(reader.next(batch));
  EXPECT_EQ(batch.text, "DLM,DEEPSLEEP IN\n");
  EXPECT_EQ(source.piecesGiven(), 2u);  // not waiting for the third piece
  ASSERT_TRUE(reader.next(batch));
  EXPECT_EQ(batch.text, "DLM,DEEPSLEEP OUT\n");
  EXPECT_EQ(batch.firstLine, 2u);
  EXPECT_EQ(source.piecesGiven(), 3u);
  ASSERT_TRUE(reader.next(batch));
  EXPECT_EQ(batch.text, "x");
  EXPECT_FALSE(reader.next(batch));
}

// New content (a followed file truncated or replaced): the unfinished line of the old
// content is a line of its own, and the new content counts from line 1.
TEST(BatchReader, CountsAnewAfterARestart) {
  ScriptedSource source({"a\nb\npart", "c\nd\n"}, true);
  source.restartBefore(1);
  const Read read = readAll(source, 1 << 10);
  EXPECT_THAT(read.texts, ElementsAre("a\nb\n", "part", "c\nd\n"));
  EXPECT_THAT(read.firstLines, ElementsAre(1u, 3u, 1u));
}

TEST(BatchReader, KeepsWhatWasReadBeforeAReadError) {
  ScriptedSource source({"a\nb\nunfinished"}, false);
  source.failAtEnd("damaged compressed data");
  const Read read = readAll(source, 1 << 10);
  EXPECT_THAT(read.texts, ElementsAre("a\nb\nunfinished"));
  EXPECT_EQ(read.error, "damaged compressed data");
}

}  // namespace
}  // namespace bootrom_classify
