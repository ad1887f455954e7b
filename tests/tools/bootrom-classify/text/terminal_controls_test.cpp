// What removeTerminalControls leaves of a line recorded from a terminal.
#include "terminal_controls.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bootrom_classify {
namespace {

// Takes its line by value because removeTerminalControls edits the string in place: callers can
// pass literals and temporaries, and their own copy stays unchanged for the comparison.
std::string removed(std::string line) {
  removeTerminalControls(line);
  return line;
}

// One line before and after removal; `what` serves only as the trace that names the case when it
// fails.
struct Case {
  const char* what;
  std::string input;
  std::string remains;
};

// std::string literals: several cases hold NUL-free but otherwise arbitrary bytes.
using namespace std::string_literals;

// Some literals are split because a \x escape takes in every hex digit after it: "\x1b" "7b" is
// ESC, 7, b, while "\x1b7b" would be one escape too large for a char. The corrected typing error
// runs like this: REBOTO, the first backspace takes the O, the blank is written and erased again,
// the next backspace takes the T, another blank comes and goes, and OT after the remaining REBO
// gives REBOOT.
const Case kCases[] = {
    {"plain text", "DLM,[BOOTROM] 50%", "DLM,[BOOTROM] 50%"},
    {"other controls stay", "a\tb\rc\x07", "a\tb\rc\x07"},
    {"colour around a time stamp", "\x1b[1m[2026-12-23T10:44:59.984] \x1b[0mDLM,DEEPSLEEP IN\r",
     "[2026-12-23T10:44:59.984] DLM,DEEPSLEEP IN\r"},
    {"colour with parameters, and reset without", "\x1b[1;33;40mEXT\x1b[m,", "EXT,"},
    {"cursor moves", "\x1b[10;20HDLM\x1b[3A\x1b[1G,\x1b[2C", "DLM,"},
    {"erase line and display", "\x1b[2K\x1b[KDLM\x1b[J", "DLM"},
    {"private parameters", "\x1b[?25l\x1b[?2004hX\x1b[>c", "X"},
    {"CSI with an intermediate byte", "a\x1b[1 qb", "ab"},
    {"CSI open at the end of the line", "abc\x1b[12;", "abc"},
    {"CSI: a carriage return inside acts and the sequence goes on", "a\x1b[1\r2mb", "a\rb"},
    {"CSI: a byte beyond ASCII ends it and stays", "\x1b[1\xc3\xa9x", "\xc3\xa9x"},
    {"CSI: a new ESC ends it and starts its own", "\x1b[1\x1b[0mx", "x"},
    {"OSC window title ended by BEL", "\x1b]0;service@laptop: ~\x07$ tio", "$ tio"},
    {"OSC window title ended by ESC \\", "\x1b]2;tio /dev/ttyUSB0\x1b\\text", "text"},
    {"OSC never ended goes to the end of the line", "ab\x1b]0;title \x1b", "ab"},
    {"OSC never ended, no ESC", "ab\x1b]0;title", "ab"},
    {"OSC ended by another escape", "\x1b]0;t\x1b[1mX", "X"},
    {"DCS up to ESC \\",
     "\x1b"
     "Pq#0;2;0\x1b\\after",
     "after"},
    {"two-byte escapes",
     "a\x1b"
     "7b\x1b"
     "8c\x1bMd\x1b"
     "De\x1b=\x1b>\x1b"
     "c",
     "abcde"},
    {"charset selections", "\x1b(BDLM\x1b)0,\x1b$(Bx", "DLM,x"},
    {"ESC at the end of the line stays", "DLM,DEEPSLEEP IN\x1b", "DLM,DEEPSLEEP IN\x1b"},
    {"lone ESC before a control byte", "a\x1b\rb", "a\x1b\rb"},
    {"lone ESC before a UTF-8 character", "a\x1b\xc3\xa9", "a\x1b\xc3\xa9"},
    {"lone ESC before DEL", "a\x1b\x7f", "a\x1b\x7f"},
    {"lone ESC before a sequence: the first stays", "a\x1b\x1b[0mb",
     "a\x1b"
     "b"},
    {"intermediates without a final byte stay", "\x1b( \x01x\x1b(", "\x1b( \x01x\x1b("},
    {"backspace erases the character before it", "ab\bc", "ac"},
    {"echo of a corrected typing error", "EXT,+++ REBOTO\b \b\b \bOT +++", "EXT,+++ REBOOT +++"},
    {"backspace at the start of the line erases nothing", "\b\bab", "ab"},
    {"backspace after a carriage return erases nothing", "ab\r\bc", "ab\rc"},
    {"more backspaces than text after a carriage return", "a\rbc\b\b\bd", "a\rd"},
    {"backspace erases a two-byte UTF-8 character whole", "50\xc2\xb0\b%", "50%"},
    {"backspace erases a three-byte UTF-8 character whole", "\xe2\x82\xac\bE", "E"},
    {"backspace erases a four-byte UTF-8 character whole", "\xf0\x9f\x98\x80\bx", "x"},
    {"backspace after a broken UTF-8 sequence erases one byte", "a\xe2\x82\b", "a\xe2"},
    {"backspace after a stray continuation byte", "a\xb0\xb0\b", "a\xb0"},
    {"backspace inside a CSI acts", "ab\x1b[1\bm", "a"},
    {"backspace does not see removed escapes", "ab\x1b[1m\bc", "ac"},
    {"8-bit CSI",
     "\x9b"
     "1mDLM\x9b"
     "K",
     "DLM"},
    {"0x9B inside UTF-8 characters stays", "\xc4\x9b \xd8\x9b \xe2\x80\x9b \xf0\x9f\x9b\x80",
     "\xc4\x9b \xd8\x9b \xe2\x80\x9b \xf0\x9f\x9b\x80"},
    {"0x9B inside a UTF-8 character after a removed escape",
     "\x1b"
     "7x\xe2\x80\x9b",
     "x\xe2\x80\x9b"},
    {"0x9B inside a UTF-8 character one byte after a removed backspace", "\bx\xe2\x80\x9b",
     "x\xe2\x80\x9b"},
    {"0x9B after a whole UTF-8 character is a CSI",
     "\xc4\x9b\x9b"
     "1mX",
     "\xc4\x9bX"},
    {"0x9B far into a line, after UTF-8 text",
     "abcdefgh\xc3\xa9\x9b"
     "0m!",
     "abcdefgh\xc3\xa9!"},
};

TEST(RemoveTerminalControls, LeavesWhatTheTerminalShowed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT, so one failing case does not hide the cases after it.
    EXPECT_EQ(removed(c.input), c.remains);
  }
}

// The scan for the first control byte works on words: a sequence must be found at every
// offset of a line, around every word boundary.
TEST(RemoveTerminalControls, FindsControlsAtEveryOffset) {
  // Plain ASCII, so any offset lies between two whole characters. A multi-byte character here
  // would be cut in two by the inserted sequence and change what is expected.
  const std::string text = "DLM,[main.bin] Upgrading complete, 0123456789";
  // The bound is inclusive: the last round puts the sequence behind the final character, where
  // nothing follows it.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(removed(text.substr(0, at) + "\x1b[0m" + text.substr(at)), text);
    // The # is there for the backspace to erase. A bare backspace would take a character of the
    // text itself at every offset but 0.
    EXPECT_EQ(removed(text.substr(0, at) + "#\b" + text.substr(at)), text);
    // The byte before 0x9B is ASCII or missing here, so 0x9B cannot be the tail of a UTF-8
    // character and has to count as a CSI.
    EXPECT_EQ(removed(text.substr(0, at) +
                      "\x9b"
                      "1m" +
                      text.substr(at)),
              text);
  }
}

// Lines built of random text (UTF-8 characters whose bytes include 0x9B, carriage returns)
// and random sequences between the pieces, at random offsets: only the text remains.
TEST(RemoveTerminalControls, RemovesRandomSequencesBetweenRandomText) {
  // Only whole characters, so that a raw 0x9B from the sequences never completes one of them:
  // "\xc4\x9b" followed by "\x9b" "1m" must keep the first 0x9B and lose the second.
  const std::vector<std::string> texts = {
      "DLM,[main.bin] 35%", "x",  "\xc3\xa9", "\xc4\x9b",   "\xe2\x80\x9b",
      "\xf0\x9f\x9b\x80",   "\r", "\t",       "0123456789", "[2026-12-23T10:44:59.984] "};
  // Each entry is complete in itself and leaves its neighbours alone. Entries with a backspace
  // bring the character it erases, and the OSC titles bring their end; an open title would swallow
  // the text after it and make the expectation wrong.
  const std::vector<std::string> sequences = {
      "\x1b[0m",
      "\x1b[1;33;40m",
      "\x1b[?25l",
      "\x1b[2K",
      "\x9b"  // NOLINT(bugprone-suspicious-missing-comma): ends \x
      "1m",
      "\x1b]0;title\x07",
      "\x1b]2;t\xc3\xa9\x1b\\",
      "\x1b"
      "7",
      "\x1b(B",
      "\x1b$(B",
      "#\b",
      "\xc3\xa9\b"};
  // The seed fixes the generator's numbers, but the standard leaves the algorithm of
  // uniform_int_distribution open, so another standard library may build other lines. The trace
  // below shows the line that failed.
  std::mt19937 random(12);
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    std::string text;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    for (int piece = 0; piece < pieces; ++piece) {
      if (random() % 2 == 0) {
        line += pick(sequences);
      } else {
        const std::string t = pick(texts);
        // Text goes into both strings and sequences only into `line`, so `text` is the expected
        // result without a second implementation of the removal.
        line += t;
        text += t;
      }
    }
    SCOPED_TRACE(line);
    ASSERT_EQ(removed(line), text);
  }
}

// A batch of lines gives what each of its lines gives, line feeds kept.
TEST(RemoveTerminalControls, FromLinesTreatsEachLineAlone) {
  // Unlike the sequences above, many of these are unfinished or reach into their neighbours: an
  // open title, a lone ESC, bare backspaces, a CSI whose final "m" is a separate piece. In a
  // batch, none of them may act beyond its own line feed.
  const std::vector<std::string> pieces = {
      "DLM,DEEPSLEEP IN",
      "\n",
      "\n",
      "\r",
      "\xc4\x9b",
      "\x1b[0m",
      "\x1b]0;open title",
      "\x1b",
      "\x1b(",
      "\b",
      "\b\b",
      "\x9b"  // NOLINT(bugprone-suspicious-missing-comma): ends \x
      "1",
      "m",
      "\x1b]2;t\x07",
      "0123456789abcdef"};
  std::mt19937 random(9);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 16)(random);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    // The single-line function supplies the expected text, so this test shows only that both
    // functions agree; what is right for one line is settled by the cases above.
    std::string expected;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      removeTerminalControls(line);
      expected += line + "\n";
    }
    // getline does not tell whether the last line ended in a line feed, and the loop adds one to
    // each. For "a\nb" it builds "a\nb\n", and the last byte has to go again. Empty text yields no
    // line, and pop_back on an empty string would be undefined.
    if (!text.empty() && text.back() != '\n') expected.pop_back();
    SCOPED_TRACE(text);
    std::string batch = text;
    removeTerminalControlsFromLines(batch);
    ASSERT_EQ(batch, expected);
  }
}

TEST(RemoveTerminalControls, LeavesLinesWithoutControlsAlone) {
  // Holds the direct neighbours of the bytes that start a sequence, 0x1A and 0x1C around ESC and
  // 0x9A and 0x9C around 0x9B, which a scan with an inexact comparison would take for controls.
  // The run of x makes the line long enough for many words.
  const std::string text =
      "\xef\xbb\xbf\x1a\x7f\xff\x9a\x9c\x80 \x01\x1c\r\r" + std::string(100, 'x');
  EXPECT_EQ(removed(text), text);
  EXPECT_EQ(removed(""), "");
  // The second copy starts 115 bytes in, after 114 bytes of text and a line feed, so its bytes
  // fall on other places within a word than those of the first.
  std::string lines = text + "\n" + text + "\n";
  removeTerminalControlsFromLines(lines);
  EXPECT_EQ(lines, text + "\n" + text + "\n");
}

}  // namespace
}  // namespace bootrom_classify
