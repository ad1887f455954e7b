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

struct Case {
  const char* pattern;
  Texts expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.pattern << '"'; }

class LeadingTextsOf : public ::testing::TestWithParam<Case> {};

TEST_P(LeadingTextsOf, StopAtTheFirstUncertainElement) {
  EXPECT_EQ(leadingTexts(GetParam().pattern), GetParam().expected) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingTextsOf,
    ::testing::Values(
        Case{"abc", {"abc"}}, Case{"ab*c", {"a"}},  // b may be absent
        Case{"ab?c", {"a"}}, Case{"ab+c", {"ab"}},  // one b at least, how many more is open
        Case{"ab{2}c", {"abb"}}, Case{"ab{0,3}c", {"a"}},
        Case{"ab{2", {"a"}},  // an incomplete brace is a literal to Boost
        Case{"ab{x}", {"a"}}, Case{"a\\.b\\[c", {"a.b[c"}},
        Case{"a\\db", {"a"}},  // a class, not a literal
        Case{"a\\<b", {"a"}},  // a word boundary, not a literal
        Case{"(?:x|y)z", {"xz", "yz"}}, Case{"(?:x|)z", {"xz", "z"}},
        Case{"(?:x|y)?z", kAnyLine},                                // the group may be absent
        Case{"(?:x*|y)z", kAnyLine}, Case{"(?:x|y)z|w", kAnyLine},  // another beginning further on
        Case{"ab|c", kAnyLine}, Case{"(?i)abc", kAnyLine},  // flags change what the letters match
        Case{"(a)bc", kAnyLine}, Case{".abc", kAnyLine}, Case{"", kAnyLine}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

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
