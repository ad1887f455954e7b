// A physical line as a console shows it: pieces at CR and CRLF, time prefixes of every
// built-in form and of the user's, and how an input's form is found.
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

// Feeds literal capture lines to the segmenting functions and compares what their callbacks hand
// out. Text first goes through a PrefixDetector, which settles on a TimePrefix or on none. That
// prefix is then used directly through strip(), or passed to consoleSegments(), which reports each
// piece with its stamp. A null prefix means no time is looked for. Tests of a user's own form skip
// detection and build the TimePrefix from a pattern.
struct Piece {
  std::string text;
  std::string time;  // "" when none
  bool operator==(const Piece& o) const { return text == o.text && time == o.time; }
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Piece;
// without it a failed match would print raw bytes.
void PrintTo(const Piece& p, std::ostream* os) { *os << "{" << p.text << " @" << p.time << "}"; }

std::vector<Piece> pieces(std::string_view line, const TimePrefix* prefix) {
  std::vector<Piece> out;
  consoleSegments(line, prefix, [&](std::string_view piece, const TimeStamp* stamp) {
    // Text and time are copied because the results outlive the callback. A null stamp becomes "",
    // so a missing stamp and one with empty text look alike here.
    out.push_back({std::string(piece), stamp ? stamp->text : ""});
  });
  return out;
}

// The prefix that detection settles on for these lines.
const TimePrefix* detected(const std::string& text) {
  // The detectors live until the program ends, so the raw pointer returned below never outlasts
  // its detector. Holding them by unique_ptr keeps their addresses fixed when the vector grows.
  static std::vector<std::unique_ptr<PrefixDetector>> keep;
  keep.push_back(std::make_unique<PrefixDetector>(PrefixSetting{}));
  keep.back()->look(text);
  return keep.back()->current();
}

TEST(ConsoleLines, EndsALineAtCrAndCrlf) {
  EXPECT_THAT(pieces("DLM,DEEPSLEEP IN", nullptr), ElementsAre(Piece{"DLM,DEEPSLEEP IN", ""}));
  EXPECT_THAT(pieces("DLM,DEEPSLEEP IN\r", nullptr), ElementsAre(Piece{"DLM,DEEPSLEEP IN", ""}));
  // The empty stretch between the two adjacent CRs yields no piece, so four CRs give three pieces.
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
  // A time without a date counts from midnight: 10:00:01 is 36001. A +01:00 zone is ahead of UTC,
  // so 3600 is taken off. Dec 22 without a year is 355 days after 1 January 1970. With two numbers
  // in the brackets, both stay in the text but only the first gives the seconds.
  const std::vector<Case> cases = {
      {"2026-12-22T10:00:01.123Z DLM,X", "2026-12-22T10:00:01.123Z", day + 36001.123},
      {"[2026-12-22T10:00:01.123Z] DLM,X", "2026-12-22T10:00:01.123Z", day + 36001.123},
      {"2026-12-22 10:00:01,123 DLM,X", "2026-12-22 10:00:01,123", day + 36001.123},
      {"2026-12-22T10:00:01+01:00 DLM,X", "2026-12-22T10:00:01+01:00", day + 36001 - 3600},
      {"Dec 22 10:00:01 DLM,X", "Dec 22 10:00:01", 355 * 86400.0 + 36001},
      {"Dec  2 10:00:01.5 DLM,X", "Dec  2 10:00:01.5", 335 * 86400.0 + 36001.5},
      {"10:00:01.123 DLM,X", "10:00:01.123", 36001.123},
      {"[10:00:01] DLM,X", "10:00:01", 36001},
      {"[   12.345678] DLM,X", "12.345678", 12.345678},
      {"[12.345678 0.000100] DLM,X", "12.345678 0.000100", 12.345678},
      {"[Tue Dec 22 10:00:01.123 2026] DLM,X", "Tue Dec 22 10:00:01.123 2026", day + 36001.123},
      {"Tue Dec 22 10:00:01 2026 DLM,X", "Tue Dec 22 10:00:01 2026", day + 36001},
  };
  for (const Case& c : cases) {
    // A fresh detector for each case keeps the form found for one line from influencing the next.
    const TimePrefix* prefix = detected(c.line);
    ASSERT_NE(prefix, nullptr) << c.line;
    std::string_view line = c.line;
    TimeStamp stamp;
    ASSERT_TRUE(prefix->strip(line, stamp)) << c.line;
    EXPECT_EQ(line, "DLM,X") << c.line;
    EXPECT_EQ(stamp.text, c.time) << c.line;
    ASSERT_EQ(stamp.seconds.has_value(), c.seconds.has_value()) << c.line;
    if (c.seconds) {
      // Near 1.8e9 a double moves in steps of about 2.4e-7, so these fractions cannot be compared
      // exactly.
      EXPECT_NEAR(*stamp.seconds, *c.seconds, 1e-6) << c.line;
    }
  }
}

TEST(TimePrefix, DetectionNeverTakesTextFromUnstampedLines) {
  for (const char* text : {"DLM,DEEPSLEEP IN\nEXT,[a] 10:00:01 OK\n", "12 DLM,X\n[12] DLM,X\n",
                           "10:00 DLM,X\n", "2026-12-22 DLM,X\n", "Dec 22 DLM,X\n",
                           "DLM,usb\nINFO: up\n[  12.345678] mmc0: new card\nDLM,X\n",
                           "[12.5]DLM,X in brackets needs no blank, so this one is a stamp\n"}) {
    const TimePrefix* prefix = detected(text);
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with test; it holds for the last sample alone.
    const bool expectStamp = std::string(text).rfind("[12.5]", 0) == 0;
    EXPECT_EQ(prefix != nullptr, expectStamp) << text;
  }
  // A form once found is still only removed where a line carries it.
  const TimePrefix* prefix = detected("[1.5] DLM,X\n");
  ASSERT_NE(prefix, nullptr);
  EXPECT_THAT(pieces("DLM,[a] 1.5 OK", prefix), ElementsAre(Piece{"DLM,[a] 1.5 OK", ""}));
}

TEST(TimePrefix, ABannerLineDoesNotHideTheStamps) {
  // The banner has a time of its own, but in mid-line, and a blank line follows it; detection must
  // get past both.
  const TimePrefix* prefix = detected(
      "=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=\r\n\r\n"
      "[10:00:01.000] DLM,DEEPSLEEP IN\r\n");
  ASSERT_NE(prefix, nullptr);
  EXPECT_THAT(pieces("[10:00:02.000] DLM,DEEPSLEEP OUT\r", prefix),
              ElementsAre(Piece{"DLM,DEEPSLEEP OUT", "10:00:02.000"}));
}

TEST(TimePrefix, DetectionGivesUpAfterItsFirstLines) {
  PrefixDetector detector{PrefixSetting{}};
  std::string unstamped;
  for (int i = 0; i < PrefixDetector::kLinesToLook; ++i) unstamped += "DLM,DEEPSLEEP IN\n";
  detector.look(unstamped);
  // The stamped line comes in a second call, so the count of lines looked at has to carry over
  // between calls.
  detector.look("[1.0] DLM,DEEPSLEEP IN\n");
  EXPECT_EQ(detector.current(), nullptr);
}

TEST(TimePrefix, PiecesOfARedrawnLineKeepTheLinesStampOrTheirOwn) {
  const TimePrefix* prefix = detected("[1.0] x\n");
  // The second piece has no stamp and inherits 1.0 from the line's start; the third brings its own
  // 1.5, which replaces it.
  EXPECT_THAT(pieces("[1.0] DLM,[a] 35%\rDLM,[a] 50%\r[1.5] DLM,[a] OK\r", prefix),
              ElementsAre(Piece{"DLM,[a] 35%", "1.0"}, Piece{"DLM,[a] 50%", "1.0"},
                          Piece{"DLM,[a] OK", "1.5"}));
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
  // The stamp still holds 36001 from the match above, so strip() must clear the seconds when the
  // new text is no time. The match is "#42 " with its blank, yet the text kept is "#42".
  ASSERT_TRUE(TimePrefix::custom("#\\d+ ")->strip(line, stamp));
  EXPECT_EQ(line, "DLM,X");
  EXPECT_EQ(stamp.text, "#42");
  EXPECT_FALSE(stamp.seconds.has_value());

  line = "DLM,X #42 ";
  EXPECT_FALSE(TimePrefix::custom("#\\d+ ")->strip(line, stamp));  // at the start only
  // A failed strip() must leave the view unchanged, since the caller goes on to use the line
  // whole.
  EXPECT_EQ(line, "DLM,X #42 ");
}

}  // namespace
}  // namespace bootrom_classify
