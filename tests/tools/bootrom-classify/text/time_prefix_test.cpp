// The rule for the built-in time stamps (time_prefix.h) as the tool applies it: a line that
// begins with a form is classified without it wherever it stands, and no record that
// --lines exact finds is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/regex.hpp>
#include <nlohmann/json.hpp>

#include "bootrom.h"
#include "console_corpus.h"
#include "file_text.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "temporary_stream.h"
#include "time_prefix.h"

namespace bootrom_classify {
namespace {

using kels::testing::fileText;
using kels::testing::linesOf;

using ::testing::HasSubstr;
using ::testing::StartsWith;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::testing::ConsoleCorpus;

// A stamp as written in front of a line, and its time as the record carries it.
struct Stamp {
  std::string prefix;
  std::string time;
};

// Each built-in form, in brackets and bare where it has both.
const std::vector<Stamp> kForms = {
    {"[2026-12-22 10:00:01.250] ", "2026-12-22 10:00:01.250"},
    {"2026-12-22T10:00:01Z ", "2026-12-22T10:00:01Z"},
    {"[Tue Dec 22 10:00:01.123 2026] ", "Tue Dec 22 10:00:01.123 2026"},
    {"Tue Dec 22 10:00:01 2026 ", "Tue Dec 22 10:00:01 2026"},
    {"[Dec 22 10:00:01] ", "Dec 22 10:00:01"},
    {"Dec 22 10:00:01 ", "Dec 22 10:00:01"},
    {"[12.345678 0.000100] ", "12.345678 0.000100"},
    {"[   12.345678] ", "12.345678"},
    {"[10:00:01.250] ", "10:00:01.250"},
    {"10:00:01,250\t", "10:00:01,250"},
};

class TimeStamps : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }

  static testing::ToolRun run(const std::vector<std::string>& args, const std::string& input) {
    return testing::runInProcess(args, input);
  }

  // Each line's records, "TYPE SUBMATCH... @TIME", by line number.
  static std::map<std::uint64_t, std::vector<std::string>> recordsByLine(
      const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> all = {"--format", "jsonl"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("-");
    const testing::ToolRun r = run(all, input);
    EXPECT_NE(r.status, 2) << r.err;
    std::map<std::uint64_t, std::vector<std::string>> byLine;
    for (const std::string& line : linesOf(r.out)) {
      const auto record = nlohmann::json::parse(line);
      std::string text = record["type"].get<std::string>();
      for (const auto& s : record["submatches"]) text += " " + s.get<std::string>();
      if (record.contains("time")) text += " @" + record["time"].get<std::string>();
      byLine[record["line"].get<std::uint64_t>()].push_back(text);
    }
    return byLine;
  }

  // The records of `lines`, each after the stamp that `stampOf(line index)` gives (null for
  // none), must be those of the lines without stamps, each with its line's time.
  template <typename StampOf>
  void expectRecordsWithTheirTimes(const std::vector<std::string>& lines, StampOf stampOf,
                                   const std::vector<std::string>& args = {}) {
    std::string plain, stamped, expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      plain += lines[i] + "\n";
      const Stamp* stamp = stampOf(i);
      stamped += (stamp ? stamp->prefix : "") + lines[i] + "\n";
    }
    const testing::ToolRun unstamped = run({"-"}, plain);
    ASSERT_EQ(unstamped.status, 0) << unstamped.err;
    for (const std::string& record : linesOf(unstamped.out)) {
      const Stamp* stamp = stampOf(std::stoull(record) - 1);
      // "LINE: [TIME ]TYPE ...": the time after the line's number.
      const std::size_t type = record.find(": ") + 2;
      expected +=
          record.substr(0, type) + (stamp ? stamp->time + " " : "") + record.substr(type) + "\n";
    }
    // A file, so that a large one is read in batches over the jobs.
    // Named by the test: ctest runs the tests of this suite at once, each a process.
    const std::string path = ::testing::TempDir() + "bootrom_classify_time_stamps_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".log";
    std::ofstream(path, std::ios::binary) << stamped;
    std::vector<std::string> all = args;
    all.push_back(path);
    const testing::ToolRun r = run(all, "");
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
};

// The rule rests on the patterns: each begins with a text that no built-in form begins
// with, so a line that begins with a form matches nothing as it stands.
TEST_F(TimeStamps, NoPatternCanMatchALineThatBeginsWithAForm) {
  for (const auto& [type, pattern] : Bootrom::messagePatterns) {
    EXPECT_TRUE(pattern.rfind("(?:DLM|EXT),", 0) == 0 || pattern.rfind("ECODE,", 0) == 0)
        << pattern << ": a pattern that begins otherwise needs the rule looked at again";
  }
  ConsoleCorpus corpus(5);
  for (const auto& entry : Bootrom::messagePatterns) {
    const std::string line = corpus.recognised(entry.first);
    for (const Stamp& stamp : kForms) {
      std::list<zib::telvik::quon::ParsedMessage> records;
      Bootrom::parseLine(stamp.prefix + line, records, false);
      EXPECT_TRUE(records.empty()) << stamp.prefix + line;
    }
  }
}

// Lines in the middle of a capture without stamps: the default against --lines exact and
// against --prefix none (what the tool gave such a capture before stamps were looked for
// on every line). Only a line that begins with a form can differ, and only by records.
TEST_F(TimeStamps, ALineThatMerelyStartsLikeAStampLosesNoRecord) {
  struct Case {
    const char* line;
    std::vector<std::string> records;  // in console mode
    bool beginsWithForm;
  };
  const std::vector<Case> cases = {
      // Its own text starts like a stamp: nothing to lose, nothing found.
      {"10:00:01 ready", {}, true},
      {"2026-12-22 10:00:01 backup done", {}, true},
      {"[   12.345678] mmc0: new card", {}, true},
      {"Dec 22 10:00:01 ntpd: synced", {}, true},
      // Boot-ROM text after a stamp: a stamped line by every sign.
      {"10:00:01 DLM,DEEPSLEEP IN", {"MessageType_DeepSleepEnter @10:00:01"}, true},
      {"[12.5]EXT,+++ REBOOT +++", {"MessageType_Rebooting @12.5"}, true},
      {"Tue Dec 22 10:00:01 2026 ECODE,E12,3",
       {"MessageType_BootromError 12 3 @Tue Dec 22 10:00:01 2026"},
       true},
      // Near-stamps, and stamp-like text inside boot-ROM lines: left as they are.
      {"10:00 DLM,DEEPSLEEP IN", {}, false},
      {"12.5 DLM,DEEPSLEEP IN", {}, false},
      {" 10:00:01 DLM,DEEPSLEEP IN", {}, false},
      {"Dec 22 10:00:01DLM,DEEPSLEEP IN", {}, false},
      {"DLM,[a.bin] 10:00:01 OK", {"MessageType_FileProgress a.bin 10:00:01 OK"}, false},
      {"DLM,[12.5] 50%", {"MessageType_FileProgress 12.5 50%"}, false},
      {"ECODE,E12,3 [10:00:01]", {"MessageType_BootromError 12 3"}, false},
  };
  const std::vector<std::string> around =
      linesOf(fileText(EXAMPLES_DIR "/console-firmware-download.log"));
  std::string capture;
  for (std::size_t i = 0; i < 12; ++i) capture += around[i] + "\n";
  for (const Case& c : cases) capture += std::string(c.line) + "\n";
  for (std::size_t i = 12; i < around.size(); ++i) capture += around[i] + "\n";

  auto console = recordsByLine({}, capture);
  auto exact = recordsByLine({"--lines", "exact"}, capture);
  auto before = recordsByLine({"--prefix", "none"}, capture);
  EXPECT_EQ(before, exact) << "a capture without CRs or controls";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::uint64_t line = 12 + i + 1;
    SCOPED_TRACE(c.line);
    EXPECT_EQ(console[line], c.records);
    EXPECT_EQ(exact[line], c.beginsWithForm ? std::vector<std::string>{} : c.records);
    console.erase(line);
    exact.erase(line);
  }
  EXPECT_EQ(console, exact) << "the lines around the cases";
}

// Lines of every kind the classifier's differential test knows (near-misses, NULs, bytes
// outside ASCII, long lines), each after a stamp of a random form or none: the records
// are those of --lines exact on the lines without stamps.
TEST_F(TimeStamps, EachLineIsClassifiedWithoutItsStampWhereverItStands) {
  ConsoleCorpus corpus(17);
  std::mt19937 random(17);
  std::string plain, stamped;
  for (const std::string& line : corpus.differentialLines(3000)) {
    // What the console mode does to CRs and terminal controls is tested elsewhere; the
    // blanks after a stamp belong to it, so a line's own leading blanks would go with it.
    if (line.find_first_of("\r\x1b\b\x9b") != std::string::npos) continue;
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) continue;
    plain += line + "\n";
    const std::size_t form = random() % (kForms.size() + 1);
    stamped += (form < kForms.size() ? kForms[form].prefix : "") + line + "\n";
  }
  auto withoutTimes = [](std::map<std::uint64_t, std::vector<std::string>> byLine) {
    for (auto& [line, records] : byLine) {
      for (std::string& r : records) r = r.substr(0, r.find(" @"));
    }
    return byLine;
  };
  const auto exact = withoutTimes(recordsByLine({"--lines", "exact"}, plain));
  ASSERT_GT(exact.size(), 100u);
  EXPECT_TRUE(recordsByLine({}, plain) == exact) << "the lines without stamps";
  const auto fromStamped = withoutTimes(recordsByLine({}, stamped));
  for (const auto& [line, records] : exact) {
    const auto found = fromStamped.find(line);
    EXPECT_TRUE(found != fromStamped.end() && found->second == records)
        << "line " << line << ": " << linesOf(stamped)[line - 1];
  }
  EXPECT_EQ(fromStamped.size(), exact.size());
}

// The built-in forms as the regular expressions that first described them, in brackets and
// bare, tried in this order: the reference for the tool's reader of the forms.
std::vector<boost::regex> referenceForms() {
  const std::string month = "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)";
  const std::string clock = "(\\d{2}):(\\d{2}):(\\d{2}(?:[.,]\\d+)?)";
  const std::pair<std::string, bool> bodies[] = {
      {"(\\d{4})-(\\d{2})-(\\d{2})[T ]" + clock + "(Z|[+-]\\d{2}(?::?\\d{2})?)?", false},
      {"(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) " + month + " +(\\d{1,2}) " + clock + " (\\d{4})", false},
      {month + " +(\\d{1,2}) " + clock, false},
      {"(\\d+\\.\\d+) +<? *\\d+\\.\\d+>?", true},
      {"(\\d+\\.\\d+)", true},
      {clock, false},
  };
  std::vector<boost::regex> forms;
  for (const auto& [body, bracketsOnly] : bodies) {
    forms.emplace_back("\\[ *(" + body + ") *\\][ \\t]*");
    if (!bracketsOnly) forms.emplace_back("(" + body + ")[ \\t]+");
  }
  return forms;
}

// Stamps of every form, bent: characters dropped, doubled, replaced or put in from those
// that the forms are made of, then a line's text or none. The tool's reader must remove
// exactly what the regular expressions match, and keep the same time text.
TEST_F(TimeStamps, TheFormsAreReadAsTheirRegularExpressionsMatch) {
  const std::vector<boost::regex> reference = referenceForms();
  const std::string alphabet = "0123456789 .,:-+TZ[]<>\tDecMonTuex";
  std::mt19937 random(23);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::size_t stamped = 0;
  for (int round = 0; round < 40000; ++round) {
    std::string line = kForms[below(kForms.size())].prefix;
    for (std::size_t changes = below(4); changes > 0 && !line.empty(); --changes) {
      const std::size_t at = below(line.size());
      const char c = alphabet[below(alphabet.size())];
      switch (below(4)) {
        case 0:
          line.erase(at, 1);
          break;
        case 1:
          line.insert(at, 1, line[at]);
          break;
        case 2:
          line[at] = c;
          break;
        default:
          line.insert(at, 1, c);
          break;
      }
    }
    line += std::vector<std::string>{"DLM,X", " DLM,X", "", "5 DLM,X"}[below(4)];

    std::string_view expectedRest = line;
    std::string expectedTime;
    bool expected = false;
    for (const boost::regex& form : reference) {
      boost::match_results<const char*> m;
      const char* text = line.data();
      if (boost::regex_search(text, text + line.size(), m, form, boost::match_continuous)) {
        expected = true;
        expectedTime = m[1].str();
        expectedRest.remove_prefix(static_cast<std::size_t>(m.length(0)));
        break;
      }
    }
    std::string_view rest = line;
    TimeStamp stamp;
    ASSERT_EQ(TimePrefix::builtIn().strip(rest, stamp), expected) << line;
    if (expected) {
      ++stamped;
      ASSERT_EQ(rest, expectedRest) << line;
      ASSERT_EQ(stamp.text, expectedTime) << line;
      EXPECT_EQ(TimePrefix::secondsOf(stamp.text).has_value(), stamp.seconds.has_value()) << line;
    } else {
      ASSERT_EQ(rest, line);
    }
  }
  EXPECT_GT(stamped, 10000u);
}

// The user's case: a capture whose first 20 lines carry no stamp (one download that
// succeeded), then stamps switched on and a second download that fails.
TEST_F(TimeStamps, StampsSwitchedOnLaterStillShowAFailedSecondSession) {
  const std::string capture = EXAMPLES_DIR "/captures/report/stamps-switched-on-later.log";
  const std::vector<std::string> lines = linesOf(fileText(capture));
  ASSERT_GT(lines.size(), 20u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].front() == '[', i >= 20) << lines[i];
  }
  const testing::ToolRun r = testing::runInProcess({"--report", capture});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_THAT(r.out, StartsWith("Download report: failed, after 1 succeeded session; not ok: "
                                "/fw/engine/panel/ui.bin (failed)\n"));
  EXPECT_THAT(r.out, HasSubstr("Session 2: FAILED\n  lines 22-31 (10 lines), 14:05:00.250 to "
                               "14:05:02.500, 2.2 s"));
}

TEST_F(TimeStamps, StampsThatStopAndStartAgainAreFollowed) {
  const std::vector<std::string> lines =
      linesOf(fileText(EXAMPLES_DIR "/console-firmware-download.log"));
  const Stamp& tio = kForms[8];
  // On from the start, off for lines 6 to 15, on again; every other line; off after 20.
  expectRecordsWithTheirTimes(lines,
                              [&](std::size_t i) { return i < 5 || i >= 15 ? &tio : nullptr; });
  expectRecordsWithTheirTimes(lines, [&](std::size_t i) { return i % 2 == 0 ? &tio : nullptr; });
  expectRecordsWithTheirTimes(lines, [&](std::size_t i) { return i < 20 ? &tio : nullptr; });
}

TEST_F(TimeStamps, ASecondFormLaterIsRecognisedToo) {
  std::vector<std::string> lines = linesOf(fileText(EXAMPLES_DIR "/console-firmware-download.log"));
  const std::size_t firstRun = lines.size();
  const std::vector<std::string> again = lines;
  lines.insert(lines.end(), again.begin(), again.end());
  // A log appended to by a run with other settings, and a form of its own for each line.
  for (std::size_t second = 1; second < kForms.size(); ++second) {
    SCOPED_TRACE(kForms[second].prefix);
    expectRecordsWithTheirTimes(
        lines, [&](std::size_t i) { return i < firstRun ? &kForms[0] : &kForms[second]; });
  }
  expectRecordsWithTheirTimes(
      lines, [&](std::size_t i) { return i % 7 == 3 ? nullptr : &kForms[i % kForms.size()]; });
}

// Many batches on several threads: each thread's form last found is its own.
TEST_F(TimeStamps, FormsChangingFromLineToLineGiveTheSameRecordsOnAnyNumberOfJobs) {
  const std::vector<std::string> once =
      linesOf(fileText(EXAMPLES_DIR "/console-firmware-download.log"));
  std::vector<std::string> lines;
  while (lines.size() < 100000) lines.insert(lines.end(), once.begin(), once.end());
  const auto formOf = [&](std::size_t i) {
    const std::size_t run = i / 1000 % (kForms.size() + 1);  // long runs of one form
    return run < kForms.size() ? &kForms[run] : nullptr;
  };
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    expectRecordsWithTheirTimes(lines, formOf, {"--jobs", jobs});
  }
}

}  // namespace
}  // namespace bootrom_classify
