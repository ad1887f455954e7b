// Classification of console text into records: which lines each pattern takes, the
// submatches, the outcome flags, the order, and the trace records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "bootrom.h"
#include "mav_control.h"
#include "record_printing.h"

namespace zib::telvik::quon {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

ParsedMessage record(MessageType type, std::list<std::string> submatches = {},
                     bool succeeded = false, bool failed = false) {
  ParsedMessage r(type);
  r.submatches = std::move(submatches);
  r.succeeded = succeeded;
  r.failed = failed;
  return r;
}

struct Case {
  const char* what;
  std::string message;
  std::vector<ParsedMessage> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class BootromParse : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { mav::setAllTraceLevels(false); }
};

TEST_P(BootromParse, GivesTheRecordsOfEveryMatchingPattern) {
  const std::list<ParsedMessage> result = Bootrom::parse(GetParam().message);
  EXPECT_THAT(result, ElementsAreArray(GetParam().expected));
}

const ParsedMessage kDeepSleepEnter = record(MessageType_DeepSleepEnter);

INSTANTIATE_TEST_SUITE_P(
    EveryType, BootromParse,
    ::testing::Values(
        Case{"error code", "ECODE,E123,45,rest", {record(MessageType_BootromError, {"123", "45"})}},
        Case{"orange banner",
             "DLM,--- Download Mode ------",
             {record(MessageType_DownloadModeOrange)}},
        Case{"download mode", "EXT,Download Mode Version 2.1", {record(MessageType_DownloadMode)}},
        Case{"download shell",
             "DLM,<<<<<<<<<< download-shell >>>>>>>>>>>",
             {record(MessageType_DownloadShell)}},
        Case{"writing boot ROM is also progress",
             "DLM,[BOOTROM] Writing... Don't cut power",
             {record(MessageType_WritingBootrom),
              record(MessageType_FileProgress, {"BOOTROM", "Writing... Don't cut power"})}},
        Case{"any character for the dots",
             "DLM,[BOOTROM] Writing:-) Don't cut power!",
             {record(MessageType_WritingBootrom),
              record(MessageType_FileProgress, {"BOOTROM", "Writing:-) Don't cut power!"})}},
        Case{"upload start",
             "EXT,///Upload 'fw/main.bin'. Do not cut power.////",
             {record(MessageType_UploadingFile, {"fw/main.bin"})}},
        Case{"upload failure, not progress",
             "EXT,[/opt/fw/main.bin /Upload] NG!",
             {record(MessageType_UploadingFileFailed, {"/opt/fw/main.bin", "NG"}, false, true)}},
        Case{"reboot", "DLM,+++ REBOOT +++", {record(MessageType_Rebooting)}},
        Case{"reset key",
             "EXT,--- Please hit Reset Key to start shutdown. ---",
             {record(MessageType_RequestRebootViaResetKey)}},
        Case{"power switch",
             "DLM,++++ Switch OFF the power then ON. +++",
             {record(MessageType_RequestRebootViaPowerSwitch)}},
        Case{"deep sleep in", "DLM,DEEPSLEEP IN", {kDeepSleepEnter}},
        Case{"deep sleep out", "EXT,DEEPSLEEP OUT", {record(MessageType_DeepSleepLeave)}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    OutcomeFlags, BootromParse,
    ::testing::Values(
        Case{"OK succeeds", "DLM,[fw] OK", {record(MessageType_FileProgress, {"fw", "OK"}, true)}},
        Case{"NOK fails although it holds OK",
             "DLM,[fw] NOK",
             {record(MessageType_FileProgress, {"fw", "NOK"}, false, true)}},
        Case{"error with Upgrading complete is both",
             "DLM,[fw] error 3; Upgrading complete",
             {record(MessageType_FileProgress, {"fw", "error 3; Upgrading complete"}, true, true)}},
        Case{"Upgrading complete alone succeeds",
             "DLM,[fw] Upgrading complete",
             {record(MessageType_FileProgress, {"fw", "Upgrading complete"}, true)}},
        Case{"a word ending in ING fails",
             "DLM,[fw] PROGRAMMING",
             {record(MessageType_FileProgress, {"fw", "PROGRAMMING"}, false, true)}},
        Case{"lower-case ok and upper-case ERROR say nothing",
             "DLM,[fw] ok ERROR",
             {record(MessageType_FileProgress, {"fw", "ok ERROR"})}},
        Case{"a number as second submatch says nothing",
             "ECODE,E1,20",
             {record(MessageType_BootromError, {"1", "20"})}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    WholeLines, BootromParse,
    ::testing::Values(Case{"empty message", "", {}}, Case{"leading blank", " DLM,DEEPSLEEP IN", {}},
                      Case{"text before the prefix", "xECODE,E1,2", {}},
                      Case{"deep sleep with carriage return", "DLM,DEEPSLEEP IN\r", {}},
                      Case{"deep sleep with trailing blank", "DLM,DEEPSLEEP IN ", {}},
                      Case{"wrong case", "DLM,download mode version 2", {}},
                      Case{"two dashes are too few", "DLM,-- Download Mode ---", {}},
                      Case{"progress keeps its carriage return",
                           "DLM,[fw] OK\r",
                           {record(MessageType_FileProgress, {"fw", "OK\r"}, true)}},
                      Case{"brackets inside brackets",
                           "DLM,[a] [b] c",
                           {record(MessageType_FileProgress, {"a] [b", "c"})}},
                      Case{"a slash in the brackets is no progress", "DLM,[a/b] OK", {}},
                      Case{
                          "NUL bytes are ordinary characters",
                          std::string("DLM,[a\0b] OK", 12),
                          {record(MessageType_FileProgress, {std::string("a\0b", 3), "OK"}, true)}},
                      Case{"lines in order, line feeds never reach a pattern",
                           "DLM,DEEPSLEEP IN\nnoise\nECODE,E7,8\n\nEXT,DEEPSLEEP OUT",
                           {kDeepSleepEnter, record(MessageType_BootromError, {"7", "8"}),
                            record(MessageType_DeepSleepLeave)}}),
    caseName);

TEST(BootromParseText, FinalLineFeedChangesNothing) {
  const std::string text = "DLM,[fw] OK\nDLM,DEEPSLEEP IN";
  EXPECT_EQ(Bootrom::parse(text + "\n"), Bootrom::parse(text));
  EXPECT_THAT(Bootrom::parse("\n"), IsEmpty());
}

TEST(BootromParseText, NumberedAndLineWiseGiveTheSameRecords) {
  const std::string text = "DLM,[BOOTROM] Writing... Don't cut power\nnoise\n\nECODE,E7,8\n";
  std::vector<std::uint64_t> lines;
  std::list<ParsedMessage> numbered;
  std::uint64_t current = 0;
  Bootrom::parseNumbered(
      text,
      [&](std::uint64_t line, ParsedMessage&& r) {
        lines.push_back(line);
        numbered.push_back(std::move(r));
      },
      &current);
  EXPECT_EQ(numbered, Bootrom::parse(text));
  EXPECT_THAT(lines, ElementsAre(1u, 1u, 4u));
  EXPECT_EQ(current, 5u);  // the empty line after the last line feed

  std::list<ParsedMessage> lineWise;
  Bootrom::parseLine("ECODE,E7,8", lineWise);
  EXPECT_THAT(lineWise, ElementsAre(record(MessageType_BootromError, {"7", "8"})));
}

// Level 2, domain "RALOS", the classifier's function name, and one record per trace point.
class BootromTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    mav::setOutput("off");
    mav::setTraceLevels({2});
  }
  void TearDown() override { mav::setAllTraceLevels(false); }

  std::vector<std::string> tracedMessages() const {
    std::vector<std::string> messages;
    for (const mav::Record& r : recorder.records()) {
      EXPECT_EQ(r.kind, mav::Record::Kind::Trace);
      EXPECT_EQ(r.level, 2);
      EXPECT_EQ(r.domain, "RALOS");
      EXPECT_EQ(r.function, "zib::telvik::quon::Bootrom::parse");
      EXPECT_EQ(r.thread, std::this_thread::get_id());
      messages.push_back(r.message);
    }
    return messages;
  }

  mav::Recorder recorder;
};

TEST_F(BootromTrace, OneProgressLineGivesFourRecords) {
  Bootrom::parse("DLM,[fw] OK");
  EXPECT_THAT(tracedMessages(),
              ElementsAre("[message=DLM,[fw] OK]", "[MessageType=MessageType_FileProgress]",
                          "[Submatch[1]=fw]", "[Submatch[2]=OK]"));
}

TEST_F(BootromTrace, UnmatchedLinesTraceOnlyTheMessage) {
  Bootrom::parse("noise\nDLM,DEEPSLEEP IN\n");
  EXPECT_THAT(tracedMessages(), ElementsAre("[message=noise\nDLM,DEEPSLEEP IN\n]",
                                            "[MessageType=MessageType_DeepSleepEnter]"));
}

TEST_F(BootromTrace, NothingIsFormattedWithTheLevelOff) {
  mav::setTraceLevels({1});
  Bootrom::parse("DLM,[fw] OK");
  EXPECT_THAT(recorder.records(), IsEmpty());
  for (const mav::Call& c : recorder.calls()) {
    EXPECT_EQ(c.function, mav::Function::TraceEnabled);
    EXPECT_EQ(c.level, 2);
  }
  EXPECT_EQ(recorder.calls().size(), 4u);  // asked anew at each of the four trace points
}

}  // namespace
}  // namespace zib::telvik::quon
