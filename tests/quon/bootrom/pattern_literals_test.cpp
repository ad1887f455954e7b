// The fixed texts a matching line must begin with or contain: exact for the
// classifier's own patterns, and the empty text (no test at all) wherever the reading
// is unsure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bootrom.h"
#include "pattern_literals.h"

namespace zib::telvik::quon {
namespace {

using Texts = std::vector<std::string>;
const Texts kAnyLine{""};

TEST(LeadingTexts, OfTheClassifierPatterns) {
  const std::vector<Texts> expected = {
      {"ECODE,E"},
      {"DLM,---", "EXT,---"},
      {"DLM,Download Mode Version", "EXT,Download Mode Version"},
      {"DLM,<<<<<<<<<<", "EXT,<<<<<<<<<<"},
      {"DLM,[BOOTROM] Writing", "EXT,[BOOTROM] Writing"},
      {"DLM,///", "EXT,///"},
      {"DLM,[", "EXT,["},
      {"DLM,[", "EXT,["},
      {"DLM,+++", "EXT,+++"},
      {"DLM,---", "EXT,---"},
      {"DLM,+++", "EXT,+++"},
      {"DLM,DEEPSLEEP IN", "EXT,DEEPSLEEP IN"},
      {"DLM,DEEPSLEEP OUT", "EXT,DEEPSLEEP OUT"},
  };
  std::vector<Texts> derived;
  for (const auto& entry : Bootrom::messagePatterns) derived.push_back(leadingTexts(entry.second));
  EXPECT_EQ(derived, expected);
}

struct LiteralCase {
  const char* pattern;
  Texts expected;
};

void PrintTo(const LiteralCase& c, std::ostream* out) { *out << '"' << c.pattern << '"'; }

class LeadingTextsOf : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LeadingTextsOf, StopAtTheFirstUncertainElement) {
  EXPECT_EQ(leadingTexts(GetParam().pattern), GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingTextsOf,
    ::testing::Values(LiteralCase{"abc", {"abc"}}, LiteralCase{"ab*c", {"a"}},  // b may be absent
                      LiteralCase{"ab?c", {"a"}},
                      LiteralCase{"ab+c", {"ab"}},  // one b at least, how many more is open
                      LiteralCase{"ab{2}c", {"abb"}}, LiteralCase{"ab{0,3}c", {"a"}},
                      LiteralCase{"ab{2", {"a"}},  // an incomplete brace is a literal to Boost
                      LiteralCase{"ab{x}", {"a"}}, LiteralCase{"a\\.b\\[c", {"a.b[c"}},
                      LiteralCase{"a\\db", {"a"}},  // a class, not a literal
                      LiteralCase{"a\\<b", {"a"}},  // a word boundary, not a literal
                      LiteralCase{"(?:x|y)z", {"xz", "yz"}}, LiteralCase{"(?:x|)z", {"xz", "z"}},
                      LiteralCase{"(?:x|y)?z", kAnyLine},  // the group may be absent
                      LiteralCase{"(?:x*|y)z", kAnyLine},
                      LiteralCase{"(?:x|y)z|w", kAnyLine},  // another beginning further on
                      LiteralCase{"ab|c", kAnyLine},
                      LiteralCase{"(?i)abc", kAnyLine},  // flags change what the letters match
                      LiteralCase{"(a)bc", kAnyLine}, LiteralCase{".abc", kAnyLine},
                      LiteralCase{"", kAnyLine}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return std::to_string(info.index); });

TEST(RequiredText, OfTheClassifierPatterns) {
  const std::vector<std::string> expected = {
      "ECODE,E",
      " Download Mode ",
      ",Download Mode Version",
      " download-shell ",
      ",[BOOTROM] Writing",
      "'. Do not cut power",
      " /Upload] ",
      ",[",
      " REBOOT ",
      " Please hit Reset Key to start shutdown",
      " Switch OFF the power then ON",
      ",DEEPSLEEP IN",
      ",DEEPSLEEP OUT",
  };
  std::vector<std::string> derived;
  for (const auto& entry : Bootrom::messagePatterns) derived.push_back(requiredText(entry.second));
  EXPECT_EQ(derived, expected);
}

struct RequiredCase {
  const char* pattern;
  const char* expected;
};

class RequiredTextOf : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredTextOf, TakesOnlyLiteralsOutsideGroupsAndRepeats) {
  EXPECT_EQ(requiredText(GetParam().pattern), GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredTextOf,
    ::testing::Values(RequiredCase{"a(b)cd", "cd"},  // the group may repeat or be absent
                      RequiredCase{"abc*d", "ab"}, RequiredCase{"ab{2}cde", "cde"},
                      RequiredCase{"a[)|(]bc", "bc"},  // a set is one element
                      RequiredCase{"a[[:digit:]]bcd", "bcd"}, RequiredCase{"a\\.bc", "a.bc"},
                      RequiredCase{"\\d+xyz", "xyz"}, RequiredCase{"(?:x|y)zz", "zz"},
                      RequiredCase{"ab|cd", ""},     // either alternative may match
                      RequiredCase{"(?i)abc", ""},   // flags change what letters match
                      RequiredCase{"x\\Qab", ""},    // quoting changes what follows
                      RequiredCase{"x\\x41bc", ""},  // a numeric escape
                      RequiredCase{"ab{2", ""},      // an incomplete brace
                      RequiredCase{"(ab", ""}, RequiredCase{"ab)", ""}),
    [](const ::testing::TestParamInfo<RequiredCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace zib::telvik::quon
