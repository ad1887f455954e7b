/*
 * Checks parseScenario, which turns scenario text into numbered commands and a list of errors. The
 * tests feed it short texts and look at the parsed variants, at the wording and line number of
 * each error, and at describe, which turns an expectation back into text. Faulty input is expected
 * to end up in the errors list, with messages that quote the offending word in printable form.
 */
#include "scenario.h"

#include <gtest/gtest.h>

namespace {

using namespace wex2host;
namespace sim = zib::iface::quoni::sim;

TEST(Scenario, ReadsEveryCommandSkippingCommentsAndBlankLines) {
  const auto s = parseScenario(
      "# a comment\n"
      "\n"
      "phase initModule   # trailing comment\n"
      "phases\n"
      "subscribe A\n"
      "query\n"
      "engine status 2\n"
      "engine mode -3\n"
      "engine lost\n"
      "engine startup2 true\n"
      "engine startup6 7  two words \n"
      "engine startup7\n"
      "settle\n"
      "sleep 5\n");
  // The streamed part is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(s.errors.empty()) << s.errors[0].message;
  // The text has 14 lines; the comment and the blank line yield no command, which leaves 12. The
  // assertion is fatal because the checks below index up to 11.
  ASSERT_EQ(s.lines.size(), 12u);
  EXPECT_EQ(s.lines[0].number, 3);
  EXPECT_EQ(std::get<PhaseCommand>(s.lines[0].command).phase, zib::iface::wex2::Phase::initModule);
  EXPECT_EQ(std::get<SubscribeCommand>(s.lines[2].command).observer, "A");
  // std::get throws if the line was parsed as another kind of command, which fails the test.
  const auto mode = std::get<EngineCommand>(s.lines[5].command).event;
  EXPECT_EQ(mode.callback, sim::Callback::connectionModeChanged);
  EXPECT_EQ(mode.value, -3);
  const auto flag = std::get<EngineCommand>(s.lines[7].command).event;
  EXPECT_EQ(flag.callback, sim::Callback::startupEvent2);
  // A flag shares the value field with the numbers: true is stored as 1.
  EXPECT_EQ(flag.value, 1);
  const auto text = std::get<EngineCommand>(s.lines[8].command).event;
  EXPECT_EQ(text.callback, sim::Callback::startupEvent6);
  EXPECT_EQ(text.value, 7);
  // The blanks around the text are dropped, the one inside it stays.
  EXPECT_EQ(text.text, "two words");
  EXPECT_EQ(std::get<SleepCommand>(s.lines[11].command).milliseconds, 5);
}

TEST(Scenario, NamesTheLineAndTheFaultOfEveryBadCommand) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"phase initmodule", "unknown phase 'initmodule'"},
      {"phase", "'phase' needs more arguments"},
      {"jump", "unknown command 'jump'"},
      {"engine status two", "bad number 'two'"},
      {"engine status 99999999999", "bad number '99999999999'"},
      {"engine mode", "'engine' needs more arguments"},
      {"engine lost now", "unexpected 'now'"},
      {"engine startup9 true", "unknown engine callback 'startup9'"},
      {"engine startup3 yes", "bad flag 'yes'"},
      {"engine startup6 x text", "bad number 'x'"},
      {"sleep -5", "bad number '-5'"},
      {"subscribe A B", "unexpected 'B'"},
      {"query now", "unexpected 'now'"},
  };
  for (const auto& c : cases) {
    // The good first line makes 2 the only right line number, so a parser that always reported 1
    // would fail.
    const auto s = parseScenario(std::string("settle\n") + c.line + "\n");
    ASSERT_EQ(s.errors.size(), 1u) << c.line;
    EXPECT_EQ(s.errors[0].line, 2) << c.line;
    // rfind from position 0 tests how the message begins. Some messages go on: after "unknown
    // phase 'initmodule'" comes a suggestion.
    EXPECT_EQ(s.errors[0].message.rfind(c.message, 0), 0u)
        << c.line << " gave: " << s.errors[0].message;
  }
}

TEST(Scenario, ReadsExpectations) {
  struct Case {
    const char* line;
    const char* described;
  };
  const Case cases[] = {
      {"expect update A true", "update A true"},
      {"expect update A 0", "update A false"},
      {"expect query true", "query true"},
      {"expect fatal \"Already subscribed\"", "fatal \"Already subscribed\""},
      {"expect  fatal   \" two  \"spaced\" \"  ", "fatal \" two  \"spaced\" \""},
      {"expect phase initModule", "phase initModule confirmed"},
      {"expect nothing", "nothing"},
      {"expect unloaded", "unloaded"},
      {"expect kept   # at the end", "kept"},
  };
  for (const auto& c : cases) {
    const auto s = parseScenario(std::string("settle\n") + c.line + "\n");
    ASSERT_TRUE(s.errors.empty()) << c.line << ": " << s.errors[0].message;
    ASSERT_EQ(s.lines.size(), 2u) << c.line;
    // The description is a normal form, not an echo: the flag 0 comes back as false. A fatal text
    // runs from the first quote to the last, so quotes and blanks inside it are kept, while blanks
    // after the closing quote are dropped.
    EXPECT_EQ(describe(std::get<ExpectCommand>(s.lines[1].command).expectation), c.described);
  }
}

// A mistyped name is answered with the nearest known one; a bad expectation says how to
// write it.
TEST(Scenario, NamesTheNearestKnownNameAndTheFaultOfABadExpectation) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"phase initmodule", "unknown phase 'initmodule'; did you mean 'initModule'?"},
      {"phse initModule", "unknown command 'phse'; did you mean 'phase'?"},
      {"engine stauts 2", "unknown engine callback 'stauts'; did you mean 'status'?"},
      {"expect updat A true", "unknown expectation 'updat'; did you mean 'update'?"},
      {"expect phase stopmodule", "unknown phase 'stopmodule'; did you mean 'stopModule'?"},
      {"expect update A", "'expect' needs more arguments"},
      {"expect update A yes", "bad flag 'yes'"},
      {"expect query", "'expect' needs more arguments"},
      {"expect nothing now", "unexpected 'now'"},
      {"expect fatal Already", "'fatal' takes a text in double quotes"},
      {"expect fatal \"\"", "'fatal' takes a text in double quotes"},
      {"expect fatal \"Already\" subscribed", "'fatal' takes a text in double quotes"},
      {"expect", "'expect' needs more arguments"},
  };
  for (const auto& c : cases) {
    const auto s = parseScenario(std::string("settle\n") + c.line + "\n");
    ASSERT_EQ(s.errors.size(), 1u) << c.line;
    EXPECT_EQ(s.errors[0].line, 2) << c.line;
    EXPECT_EQ(s.errors[0].message.rfind(c.message, 0), 0u)
        << c.line << " gave: " << s.errors[0].message;
  }
}

TEST(Scenario, AnExpectationAboutTheEndMustBeTheLastCommand) {
  const auto s = parseScenario("phase initModule\nexpect unloaded\n# a comment\nexpect kept\n");
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0].line, 2);
  EXPECT_EQ(s.errors[0].message, "'expect unloaded' must be the last command");
  EXPECT_TRUE(parseScenario("phase initModule\nexpect kept\n\n# done\n").errors.empty());
}

TEST(Scenario, MessagesShowUnprintableBytesAsEscapesAndCutLongWordsShort) {
  struct Case {
    std::string word;
    // Includes the single quotes. Up to 40 characters are shown whole; of 41 the first 40 are
    // shown, followed by "...".
    std::string quoted;
  };
  // Some literals are split because a hex escape swallows every hex digit after it: \x01 directly
  // followed by b would be read as the single byte 0x1B.
  const Case cases[] = {
      {"a\x01"
       "b\x7f",
       "'a\\x01b\\x7F'"},
      {"\xEF\xBB\xBFx", "'\\uFEFFx'"},        // a byte-order mark inside a line
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},       // valid UTF-8 stays as it is
      {"\xFFz\xC3", "'\\xFFz\\xC3'"},         // invalid, and cut off at the end
      {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},  // an encoded surrogate is not UTF-8
      {"a\xC2\x9B"
       "2J",
       "'a\\u009B2J'"},  // a C1 control (CSI) written in UTF-8
      {"back\\slash", "'back\\\\slash'"},
      {std::string(40, 'w'), "'" + std::string(40, 'w') + "'"},
      {std::string(41, 'w'), "'" + std::string(40, 'w') + "...'"},
  };
  for (const auto& c : cases) {
    const auto s = parseScenario("settle\n" + c.word + "\n");
    ASSERT_EQ(s.errors.size(), 1u) << c.quoted;
    // Compared in full, so no suggestion may follow any of these words.
    EXPECT_EQ(s.errors[0].message, "unknown command " + c.quoted);
  }
}

TEST(Scenario, AByteOrderMarkAtTheStartIsSkipped) {
  const auto s = parseScenario("\xEF\xBB\xBFphase initModule\nquery\n");
  EXPECT_TRUE(s.errors.empty()) << s.errors[0].message;
  EXPECT_EQ(s.lines.size(), 2u);
}

TEST(Scenario, TheBuiltInScenarioIsValid) {
  EXPECT_TRUE(parseScenario(kDefaultScenario).errors.empty());
}

}  // namespace
