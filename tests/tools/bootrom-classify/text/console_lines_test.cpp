// A physical line as a console shows it: pieces at CR and CRLF, time prefixes of every
// built-in form and of the user's, and which line beginnings count as a stamp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console_lines.h"
#include "time_prefix.h"

namespace bootrom_classify {
namespace {

using ::testing::ElementsAre;

struct Piece {
  std::string text;
  std::string time;  // "" when none
  bool operator==(const Piece& o) const { return text == o.text && time == o.time; }
};
void PrintTo(const Piece& p, std::ostream* os) { *os << "{" << p.text << " @" << p.time << "}"; }

std::vector<Piece> pieces(std::string_view line, const TimePrefix* prefix) {
  std::vector<Piece> out;
  consoleSegments(line, prefix, [&](std::string_view piece, const TimeStamp* stamp) {
    out.push_back({std::string(piece), stamp ? stamp->text : ""});
  });
  return out;
}

const TimePrefix* const kBuiltIn = &TimePrefix::builtIn();

TEST(ConsoleLines, EndsALineAtCrAndCrlf) {
  EXPECT_THAT(pieces("DLM,DEEPSLEEP IN", nullptr), ElementsAre(Piece{"DLM,DEEPSLEEP IN", ""}));
  EXPECT_THAT(pieces("DLM,DEEPSLEEP IN\r", nullptr), ElementsAre(Piece{"DLM,DEEPSLEEP IN", ""}));
  EXPECT_THAT(
      pieces("DLM,[a] 35%\rDLM,[a] 50%\r\rDLM,[a] OK\r", nullptr),
      ElementsAre(Piece{"DLM,[a] 35%", ""}, Piece{"DLM,[a] 50%", ""}, Piece{"DLM,[a] OK", ""}));
  EXPECT_TRUE(pieces("", nullptr).empty());
  EXPECT_TRUE(pieces("\r\r", nullptr).empty());
}

TEST(ConsoleLines, ExactModeKeepsTheLineAsItIs) {
  std::vector<std::string> got;
  exactLine("DLM,[a] 35%\r50%\r", nullptr,
            [&](std::string_view piece, const TimeStamp*) { got.emplace_back(piece); });
  EXPECT_THAT(got, ElementsAre("DLM,[a] 35%\r50%\r"));
}

// Each built-in form, as capture programs write it: what is removed, the time kept, and
// its seconds (UTC where no zone is written; 1970 where no year is).
TEST(TimePrefix, RemovesEachBuiltInFormAndReadsItsTime) {
  struct Case {
    std::string line;
    std::string time;
    std::optional<double> seconds;
  };
  const double day = 1797897600;  // 2026-12-22T00:00:00Z
  const std::vector<Case> cases = {
      {"2026-12-22T10:00:01.123Z DLM,X", "2026-12-22T10:00:01.123Z", day + 36001.123},
      {"[2026-12-22T10:00:01.123Z] DLM,X", "2026-12-22T10:00:01.123Z", day + 36001.123},
      {"2026-12-22 10:00:01,123 DLM,X", "2026-12-22 10:00:01,123", day + 36001.123},
      {"2026-12-22T10:00:01+01:00 DLM,X", "2026-12-22T10:00:01+01:00", day + 36001 - 3600},
      {"2026-12-22T10:00:01-0130 DLM,X", "2026-12-22T10:00:01-0130", day + 36001 + 5400},
      {"2026-12-22T10:00:01+05 DLM,X", "2026-12-22T10:00:01+05", day + 36001 - 18000},
      {"2026-13-22T10:00:01 DLM,X", "2026-13-22T10:00:01", std::nullopt},  // no 13th month
      {"Dec 22 10:00:01 DLM,X", "Dec 22 10:00:01", 355 * 86400.0 + 36001},
      {"Dec  2 10:00:01.5 DLM,X", "Dec  2 10:00:01.5", 335 * 86400.0 + 36001.5},
      {"10:00:01.123 DLM,X", "10:00:01.123", 36001.123},
      {"[10:00:01] DLM,X", "10:00:01", 36001},
      {"[   12.345678] DLM,X", "12.345678", 12.345678},
      {"[12.345678 0.000100] DLM,X", "12.345678 0.000100", 12.345678},
      {"[ 12.5 < 0.25>] DLM,X", "12.5 < 0.25>", 12.5},
      {"[Tue Dec 22 10:00:01.123 2026] DLM,X", "Tue Dec 22 10:00:01.123 2026", day + 36001.123},
      {"Tue Dec 22 10:00:01 2026 DLM,X", "Tue Dec 22 10:00:01 2026", day + 36001},
  };
  // After a line of each form (the form last found is tried first): the same result.
  for (const Case& before : cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE("after " + before.line);
      std::string_view line = before.line;
      TimeStamp stamp;
      ASSERT_TRUE(kBuiltIn->strip(line, stamp));
      line = c.line;
      ASSERT_TRUE(kBuiltIn->strip(line, stamp)) << c.line;
      EXPECT_EQ(line, "DLM,X") << c.line;
      EXPECT_EQ(stamp.text, c.time) << c.line;
      ASSERT_EQ(stamp.seconds.has_value(), c.seconds.has_value()) << c.line;
      if (c.seconds) {
        EXPECT_NEAR(*stamp.seconds, *c.seconds, 1e-6) << c.line;
      }
    }
  }
}

// Where a line's beginning stops being a stamp: what is removed and what stays.
TEST(TimePrefix, RemovesOnlyAWholeBuiltInFormAtTheStart) {
  struct Case {
    const char* line;
    Piece gives;
  } cases[] = {
      // Near-stamps that are no form: the line stays as it is.
      {"12 DLM,X", {"12 DLM,X", ""}},
      {"[12] DLM,X", {"[12] DLM,X", ""}},
      {"12.5 DLM,X", {"12.5 DLM,X", ""}},  // the kernel forms only in brackets
      {"10:00 DLM,X", {"10:00 DLM,X", ""}},
      {"2026-12-22 DLM,X", {"2026-12-22 DLM,X", ""}},
      {"Dec 22 DLM,X", {"Dec 22 DLM,X", ""}},
      {"Dec 22 10:00:01DLM,X", {"Dec 22 10:00:01DLM,X", ""}},  // a bare form needs a blank
      {" 10:00:01 DLM,X", {" 10:00:01 DLM,X", ""}},            // at the very start only
      {"Mon 10:00:01 DLM,X", {"Mon 10:00:01 DLM,X", ""}},
      {"DLM,[a] 10:00:01 OK", {"DLM,[a] 10:00:01 OK", ""}},
      // Forms, whatever follows.
      {"[12.5]DLM,X", {"DLM,X", "12.5"}},  // in brackets no blank is needed
      {"[  12.345678] mmc0: new card", {"mmc0: new card", "12.345678"}},
      {"10:00:01 ready", {"ready", "10:00:01"}},
      {"Dec 22 10:00:01\tDLM,X", {"DLM,X", "Dec 22 10:00:01"}},
      {"[10:00:01]  \t DLM,X", {"DLM,X", "10:00:01"}},  // the blanks after it go with it
  };
  for (const Case& c : cases) {
    EXPECT_THAT(pieces(c.line, kBuiltIn), ElementsAre(c.gives)) << c.line;
  }
}

TEST(TimePrefix, ABannerLineIsALineWithoutAStamp) {
  const char* banner = "=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=\r";
  EXPECT_THAT(pieces(banner, kBuiltIn),
              ElementsAre(Piece{"=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=", ""}));
  EXPECT_THAT(pieces("[10:00:02.000] DLM,DEEPSLEEP OUT\r", kBuiltIn),
              ElementsAre(Piece{"DLM,DEEPSLEEP OUT", "10:00:02.000"}));
}

TEST(TimePrefix, PiecesOfARedrawnLineKeepTheLinesStampOrTheirOwn) {
  EXPECT_THAT(pieces("[1.0] DLM,[a] 35%\rDLM,[a] 50%\r[1.5] DLM,[a] OK\r", kBuiltIn),
              ElementsAre(Piece{"DLM,[a] 35%", "1.0"}, Piece{"DLM,[a] 50%", "1.0"},
                          Piece{"DLM,[a] OK", "1.5"}));
  // A piece may carry a form of its own where the line has none, or another one.
  EXPECT_THAT(pieces("DLM,[a] 35%\r10:00:01 DLM,[a] 50%\rDec 22 10:00:02 DLM,[a] OK", kBuiltIn),
              ElementsAre(Piece{"DLM,[a] 35%", ""}, Piece{"DLM,[a] 50%", "10:00:01"},
                          Piece{"DLM,[a] OK", "Dec 22 10:00:02"}));
}

TEST(TimePrefix, ACustomFormTakesItsTimeGroupOrTheWholeMatch) {
  TimeStamp stamp;
  std::string_view line = "<5> T=10:00:01 | DLM,X";
  ASSERT_TRUE(TimePrefix::custom("<\\d+> T=(?<time>[\\d:]+) \\| ")->strip(line, stamp));
  EXPECT_EQ(line, "DLM,X");
  EXPECT_EQ(stamp.text, "10:00:01");
  ASSERT_TRUE(stamp.seconds.has_value());
  EXPECT_EQ(*stamp.seconds, 36001);

  line = "#42 DLM,X";
  ASSERT_TRUE(TimePrefix::custom("#\\d+ ")->strip(line, stamp));
  EXPECT_EQ(line, "DLM,X");
  EXPECT_EQ(stamp.text, "#42");
  EXPECT_FALSE(stamp.seconds.has_value());

  line = "DLM,X #42 ";
  EXPECT_FALSE(TimePrefix::custom("#\\d+ ")->strip(line, stamp));  // at the start only
  EXPECT_EQ(line, "DLM,X #42 ");
}

}  // namespace
}  // namespace bootrom_classify
