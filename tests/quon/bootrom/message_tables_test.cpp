// The two constant tables: which types have a pattern and a name, in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "bootrom.h"

namespace zib::telvik::quon {
namespace {

using ::testing::ElementsAre;

TEST(MessageTables, PatternsCoverEveryTypeButOtherInAscendingOrder) {
  std::vector<int> values;
  for (const auto& entry : Bootrom::messagePatterns) values.push_back(entry.first);
  EXPECT_THAT(values, ElementsAre(0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13));
}

TEST(MessageTables, NamesSpellTheEnumeratorsAndSkipFour) {
  EXPECT_EQ(Bootrom::messageTypeNames.size(), 14u);
  EXPECT_EQ(Bootrom::messageTypeNames.count(static_cast<MessageType>(4)), 0u);
  EXPECT_EQ(Bootrom::messageTypeNames.at(MessageType_BootromError), "MessageType_BootromError");
  EXPECT_EQ(Bootrom::messageTypeNames.at(MessageType_FileProgress), "MessageType_FileProgress");
  EXPECT_EQ(Bootrom::messageTypeNames.at(MessageType_Other), "MessageType_Other");
  EXPECT_EQ(Bootrom::messagePatterns.count(MessageType_Other), 0u);
  for (const auto& [type, pattern] : Bootrom::messagePatterns) {
    EXPECT_EQ(Bootrom::messageTypeNames.count(type), 1u) << pattern;
  }
}

TEST(MessageTables, TypeNameIsTheTablesNameOrUnknown) {
  for (const auto& [type, name] : Bootrom::messageTypeNames) {
    EXPECT_EQ(&Bootrom::typeName(type), &name);
  }
  for (int value : {4, 15, -1}) {
    EXPECT_EQ(Bootrom::typeName(static_cast<MessageType>(value)), "UNKNOWN") << value;
  }
}

// Each pattern read literally, at its edges: a line it must take whole with the texts its
// groups capture, and the near misses it must refuse. A pattern mistyped in the table
// (a quantifier, an escaped dot, a missing group) changes one of these readings.
TEST(MessageTables, EachPatternTakesTheLinesItsTextSaysAndNoOthers) {
  using Groups = std::vector<std::string>;
  struct Reading {
    MessageType type;
    Groups groups;
    bool operator==(const Reading& other) const {
      return type == other.type && groups == other.groups;
    }
  };
  struct Case {
    const char* line;
    std::vector<Reading> readings;  // none: no pattern takes the line
  };
  const Case cases[] = {
      {"ECODE,E12,3", {{MessageType_BootromError, {"12", "3"}}}},
      {"ECODE,E12,345 and more", {{MessageType_BootromError, {"12", "345"}}}},
      {"ECODE,E,3", {}},
      {"ECODE,Ex1,3", {}},
      {"ecode,E1,2", {}},
      {"DLM,--- Download Mode ---", {{MessageType_DownloadModeOrange, {}}}},
      {"EXT,------ Download Mode ----- v2", {{MessageType_DownloadModeOrange, {}}}},
      {"DLM,-- Download Mode ---", {}},
      {"XYZ,--- Download Mode ---", {}},
      {"DLM,Download Mode Version 1.2", {{MessageType_DownloadMode, {}}}},
      {"DLM,Download Mode Versio", {}},
      {"DLM, Download Mode Version 1", {}},
      {"DLM,<<<<<<<<<< download-shell >>>>>>>>>>", {{MessageType_DownloadShell, {}}}},
      {"DLM,<<<<<<<<< download-shell >>>>>>>>>>", {}},
      // The three dots are any three bytes; the bracketed tag reads as progress too.
      {"DLM,[BOOTROM] Writing... Don't cut power",
       {{MessageType_WritingBootrom, {}},
        {MessageType_FileProgress, {"BOOTROM", "Writing... Don't cut power"}}}},
      {"DLM,[BOOTROM] Writingxyz Don't cut power!",
       {{MessageType_WritingBootrom, {}},
        {MessageType_FileProgress, {"BOOTROM", "Writingxyz Don't cut power!"}}}},
      {"DLM,///Upload 'a b.bin'. Do not cut power.///", {{MessageType_UploadingFile, {"a b.bin"}}}},
      {"DLM,///Upload 'a.bin' Do not cut power.///", {}},
      {"DLM,///Upload 'a.bin'x Do not cut power.///", {}},
      {"DLM,//Upload 'a.bin'. Do not cut power.///", {}},
      {"DLM,[dir/a.bin /Upload] NG! retry",
       {{MessageType_UploadingFileFailed, {"dir/a.bin", "NG"}}}},
      {"DLM,[a.bin /Upload] NG", {}},
      {"DLM,[a.bin] 50%", {{MessageType_FileProgress, {"a.bin", "50%"}}}},
      {"EXT,[] ", {{MessageType_FileProgress, {"", ""}}}},
      {"DLM,[a/b] 50%", {}},
      {"DLM,[a.bin]50%", {}},
      {"DLM,+++ REBOOT +++", {{MessageType_Rebooting, {}}}},
      {"DLM,++ REBOOT +++", {}},
      {"EXT,--- Please hit Reset Key to start shutdown. ---",
       {{MessageType_RequestRebootViaResetKey, {}}}},
      {"EXT,--- Please hit Reset Key to start shutdown ---", {}},
      {"DLM,+++ Switch OFF the power then ON. +++",
       {{MessageType_RequestRebootViaPowerSwitch, {}}}},
      {"DLM,+++ Switch OFF the power then ON +++", {}},
      {"DLM,DEEPSLEEP IN", {{MessageType_DeepSleepEnter, {}}}},
      {"DLM,DEEPSLEEP IN ", {}},
      {"EXT,DEEPSLEEP OUT", {{MessageType_DeepSleepLeave, {}}}},
      {"EXT,DEEPSLEEP OUTSIDE", {}},
  };
  for (const auto& c : cases) {
    std::list<ParsedMessage> records;
    Bootrom::parseLine(c.line, records, false);
    std::vector<Reading> read;
    for (const auto& record : records) {
      read.push_back({record.type, Groups(record.submatches.begin(), record.submatches.end())});
    }
    EXPECT_TRUE(read == c.readings) << c.line;
  }
}

}  // namespace
}  // namespace zib::telvik::quon
