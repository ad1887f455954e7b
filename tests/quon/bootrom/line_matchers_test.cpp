// The generated line matchers against Boost.Regex (Bootrom::parseLine): the same types in
// the same order and the same records, on the sample captures, the generated corpora and
// lines mutated from each pattern's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "line_matchers.h"
#include "matcher_difference.h"
#include "under_sanitizer.h"

namespace zib::telvik::quon {
namespace {

using testing::ConsoleCorpus;
using testing::matcherDifference;

// Lines of each pattern's shape changed at random, over and over: the bytes that the
// patterns turn on (brackets, slashes, blanks, the texts after which a group ends), line
// ends and NULs, bytes outside ASCII, and now and then a line of many kilobytes.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : corpus(seed), random(seed) {}

  std::string line(MessageType type) {
    std::string text = corpus.recognised(type);
    for (std::size_t n = 1 + below(4); n > 0; --n) mutate(text);
    return text;
  }

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }

  void mutate(std::string& text) {
    static const std::vector<std::string> pieces = {"[",
                                                    "]",
                                                    "/",
                                                    " ",
                                                    "\r",
                                                    "\n",
                                                    std::string(1, '\0'),
                                                    "\t",
                                                    "] ",
                                                    " /Upload] NG!",
                                                    "/Upload]",
                                                    "'. Do not cut power.///",
                                                    "'",
                                                    ",",
                                                    "DLM,",
                                                    "EXT,",
                                                    "---",
                                                    "+++",
                                                    "<<<<<<<<<<",
                                                    ">>>>>>>>>>",
                                                    "E",
                                                    "7",
                                                    "NG",
                                                    "OK",
                                                    "\xc3\xa9",
                                                    "\xff",
                                                    "\x80"};
    const std::size_t at = text.empty() ? 0 : below(text.size() + 1);
    switch (below(6)) {
      case 0:
        text.insert(at, pieces[below(pieces.size())]);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + below(3));
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(below(256));
        break;
      case 3:
        if (at < text.size()) text[at] = pieces[below(pieces.size())][0];
        break;
      case 4:  // a piece of the line again, as a console that repeats itself gives it
        if (at < text.size()) text.insert(below(text.size() + 1), text.substr(at, below(40)));
        break;
      default:
        if (below(40) == 0) {
          const std::string run = text.substr(at, 1 + below(16));
          for (std::size_t n = 2000 + below(4000); n > 0; --n) text.insert(at, run);
        } else {
          text.insert(at, 1, static_cast<char>(0x80 + below(128)));
        }
    }
  }

  ConsoleCorpus corpus;
  std::mt19937 random;
};

TEST(LineMatchers, StandForThePatternTableTextForText) {
  std::set<MessageType> covered;
  for (std::size_t i = 0; i < kGeneratedMatcherCount; ++i) {
    const GeneratedMatcher& matcher = kGeneratedMatchers[i];
    EXPECT_EQ(matcher.pattern, Bootrom::messagePatterns.at(matcher.type));
    covered.insert(matcher.type);
  }
  EXPECT_EQ(covered.size(), Bootrom::messagePatterns.size());
  EXPECT_NO_THROW(LineMatchers::instance());
}

TEST(LineMatchers, AgreeWithBoostOnTheSampleCaptures) {
  const std::filesystem::path root(KELS_SOURCE_DIR);
  std::size_t lines = 0, recognised = 0;
  for (const char* folder : {"examples", "tests/quon/bootrom/fuzz/seeds"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;  // every sample, compressed or UTF-16 too
      std::ifstream file(entry.path(), std::ios::binary);
      for (std::string line; std::getline(file, line);) {
        // The samples carry time stamps and prefixes: try the line from each place where
        // a console text may begin, and without its carriage return.
        for (const char* start : {"DLM,", "EXT,", "ECODE,"}) {
          for (std::size_t at = line.find(start); at != std::string::npos;
               at = line.find(start, at + 1)) {
            const std::string tail = line.substr(at);
            ASSERT_EQ(matcherDifference(tail), "") << entry.path();
            ASSERT_EQ(matcherDifference(tail.substr(0, tail.find_last_not_of('\r') + 1)), "");
            std::list<ParsedMessage> records;
            Bootrom::parseLine(tail, records, false);
            recognised += records.size();
          }
        }
        ASSERT_EQ(matcherDifference(line), "") << entry.path();
        ++lines;
      }
    }
  }
  EXPECT_GT(lines, 300u);
  EXPECT_GT(recognised, 100u);  // the samples do reach the patterns
}

TEST(LineMatchers, AgreeWithBoostOnTheGeneratedCorpora) {
  ConsoleCorpus corpus(20270101);
  std::vector<std::string> lines = corpus.differentialLines(20000);
  for (MessageType type : ConsoleCorpus::patternTypes()) {
    for (int i = 0; i < 200; ++i) lines.push_back(corpus.nearMiss(type));
  }
  for (const std::string& capture :
       {corpus.fieldCapture(5000), corpus.downloadCapture(5000), corpus.stationCapture(200)}) {
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);) {
      lines.push_back(line);
      // A station's line without its stamp, as the tool classifies it.
      if (line.size() > ConsoleCorpus::kStationStamp) {
        lines.push_back(line.substr(ConsoleCorpus::kStationStamp + 1));
      }
    }
  }
  for (const std::string& line : lines) ASSERT_EQ(matcherDifference(line), "");
}

// Mutated lines per pattern: a tenth under a sanitizer, where Boost.Regex runs thirty times
// slower and the fuzz leg makes the same comparison.
#if defined(KELS_UNDER_SANITIZER)
constexpr std::size_t kMutatedLines = 4000;
#else
constexpr std::size_t kMutatedLines = 40000;
#endif

TEST(LineMatchers, AgreeWithBoostOnMutatedLinesOfEveryPattern) {
  Mutator mutator(7);
  for (MessageType type : ConsoleCorpus::patternTypes()) {
    std::size_t stillMatching = 0;
    for (std::size_t i = 0; i < kMutatedLines; ++i) {
      const std::string line = mutator.line(type);
      ASSERT_EQ(matcherDifference(line), "") << Bootrom::typeName(type) << " #" << i;
      LineMatchers::instance().forEachType(line,
                                           [&](MessageType t) { stillMatching += t == type; });
    }
    // Both sides of the pattern's edge are reached: more than 1% of the lines still match,
    // fewer than 95%.
    EXPECT_GT(stillMatching, kMutatedLines / 100) << Bootrom::typeName(type);
    EXPECT_LT(stillMatching, kMutatedLines / 100 * 95) << Bootrom::typeName(type);
  }
}

// Lines whose captured texts turn on where a group ends: the last "] " before any slash,
// the last " /Upload] NG!", the last "'. Do not cut power.///", every digit of a code.
TEST(LineMatchers, CaptureWhatBoostCapturesWhereAGroupCouldEndInSeveralPlaces) {
  for (const std::string line : {
           "DLM,[a] b] c",
           "DLM,[a] /b] c",
           "DLM,[] ",
           "DLM,[a]] ",
           "EXT,[x /Upload] NG! [y /Upload] NG!",
           "EXT,[ /Upload] NG!",
           "DLM,///Upload 'a'. Do not cut power.///'. Do not cut power.////",
           "DLM,///Upload ''. Do not cut power.///",
           "ECODE,E12,345,6",
           "ECODE,E1,2\r",
           "DLM,[file] 100% OK\r",
           "DLM,[a\nb] c\nd",
       }) {
    EXPECT_EQ(matcherDifference(line), "");
    std::size_t records = 0;
    LineMatchers::instance().forEachView(line, [&records](const RecordView&) { ++records; });
    EXPECT_GT(records, 0u) << line;
  }
}

}  // namespace
}  // namespace zib::telvik::quon
