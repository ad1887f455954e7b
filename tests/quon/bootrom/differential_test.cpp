// Bootrom::parse against the literal algorithm (every pattern compiled for every line,
// every pattern tried) over a large generated console: the same records, the same calls
// into the logging library, the same exceptions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "literal_parse.h"
#include "mav_control.h"
#include "recorded_parse.h"

namespace zib::telvik::quon {
namespace {

using testing::ConsoleCorpus;
using testing::describeCalls;
using testing::firstDifference;
using testing::literalParse;
using testing::RecordedParse;
using testing::recordParse;

// Several thousand lines: every type, near-misses of each, random bytes, empty lines
// and lines of many kilobytes, in messages of one to forty lines.
const std::vector<std::string>& corpusMessages() {
  static const std::vector<std::string> messages = [] {
    ConsoleCorpus corpus(20240607);
    std::vector<std::string> lines = corpus.differentialLines(10000);
    for (MessageType type : ConsoleCorpus::patternTypes()) {
      for (int i = 0; i < 40; ++i) lines.push_back(corpus.nearMiss(type));
    }
    return corpus.messages(lines, 40);
  }();
  return messages;
}

class Differential : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
  void TearDown() override { mav::setAllTraceLevels(false); }
};

TEST_F(Differential, CorpusHasEveryTypeAndNearMisses) {
  std::size_t recognised = 0, lines = 0;
  std::vector<int> seen(15, 0);
  for (const std::string& message : corpusMessages()) {
    for (const ParsedMessage& r : Bootrom::parse(message)) seen[r.type] = 1;
    recognised += Bootrom::parse(message).size();
    lines += static_cast<std::size_t>(std::count(message.begin(), message.end(), '\n')) + 1;
  }
  for (MessageType type : ConsoleCorpus::patternTypes()) EXPECT_TRUE(seen[type]) << type;
  EXPECT_GT(recognised, lines / 5);
  EXPECT_LT(recognised, lines);  // plenty of lines that nothing recognises
}

TEST_F(Differential, SameRecordsAndTraceCallsAsTheLiteralAlgorithm) {
  mav::setTraceLevels({2});
  std::size_t index = 0;
  for (const std::string& message : corpusMessages()) {
    const RecordedParse expected = recordParse(literalParse, message);
    const RecordedParse actual = recordParse(&Bootrom::parse, message);
    ASSERT_EQ(firstDifference(actual, expected), "") << "message " << index;
    ++index;
  }
}

TEST_F(Differential, SameRecordsWithTracingOff) {
  for (const std::string& message : corpusMessages()) {
    const RecordedParse actual = recordParse(&Bootrom::parse, message);
    ASSERT_EQ(firstDifference(actual.records, literalParse(message)), "");
    ASSERT_EQ(
        actual.calls.size(),
        1 + [&] {  // trace_enabled once per trace point, nothing formatted
          std::size_t points = 0;
          for (const ParsedMessage& r : actual.records) points += 1 + r.submatches.size();
          return points;
        }());
  }
}

// What the command-line tool uses: the types alone, records without tracing, and views.
TEST_F(Differential, LineWiseEntryPointsAgreeWithParse) {
  mav::setTraceLevels({2});
  for (const std::string& message : corpusMessages()) {
    std::vector<MessageType> types;
    std::list<ParsedMessage> untraced, viewed;
    mav::Recorder recorder;
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) {
      Bootrom::matchTypes(line, [&types](MessageType t) { types.push_back(t); });
      Bootrom::parseLine(line, untraced, /*traced=*/false);
      Bootrom::viewLine(line, [&viewed](const RecordView& view) {
        viewed.push_back(recordOf(view));
        ASSERT_EQ(recordOf(viewOf(viewed.back())), viewed.back());
      });
    }
    EXPECT_THAT(recorder.calls(), ::testing::IsEmpty());
    const std::list<ParsedMessage> parsed = literalParse(message);
    ASSERT_EQ(firstDifference(untraced, parsed), "");
    ASSERT_EQ(firstDifference(viewed, parsed), "");
    std::vector<MessageType> parsedTypes;
    for (const ParsedMessage& r : parsed) parsedTypes.push_back(r.type);
    ASSERT_EQ(types, parsedTypes);
  }
}

// Each test runs in a process of its own, so the threads here also race to the first
// use of the compiled patterns.
TEST_F(Differential, ManyThreadsAtOnceGetTheSameRecords) {
  const std::vector<std::string>& messages = corpusMessages();
  constexpr std::size_t kThreads = 4, kStride = 7;
  std::vector<std::vector<std::list<ParsedMessage>>> results(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < messages.size(); i += kStride) {
        results[t].push_back(Bootrom::parse(messages[i]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0, e = 0; i < messages.size(); i += kStride, ++e) {
    const std::list<ParsedMessage> expected = literalParse(messages[i]);
    for (std::size_t t = 0; t < kThreads; ++t) {
      ASSERT_EQ(firstDifference(results[t][e], expected), "") << "message " << i;
    }
  }
}

}  // namespace
}  // namespace zib::telvik::quon
