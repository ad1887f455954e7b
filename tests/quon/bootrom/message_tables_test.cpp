// The two constant tables: which types have a pattern and a name, in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// The stored texts, written here the ordinary way (each backslash doubled) so that a
// slip in the table's raw strings shows.
TEST(MessageTables, PatternTextsAreStoredExactly) {
  const std::vector<std::string> expected = {
      "ECODE,E([[:digit:]]+),([[:digit:]]+).*",
      "(?:DLM|EXT),-{3,} Download Mode -{3,}.*",
      "(?:DLM|EXT),Download Mode Version.*",
      "(?:DLM|EXT),<{10,} download-shell >{10,}.*",
      "(?:DLM|EXT),\\[BOOTROM\\] Writing... Don't cut power.*",
      "(?:DLM|EXT),/{3,}Upload '(.*)'\\. Do not cut power./{3,}.*",
      "(?:DLM|EXT),\\[(.*) /Upload\\] (NG)!.*",
      "(?:DLM|EXT),\\[([^/]*)\\] (.*)",
      "(?:DLM|EXT),\\+{3,} REBOOT \\+{3,}.*",
      "(?:DLM|EXT),-{3,} Please hit Reset Key to start shutdown. -{3,}.*",
      "(?:DLM|EXT),\\+{3,} Switch OFF the power then ON. \\+{3,}.*",
      "(?:DLM|EXT),DEEPSLEEP IN",
      "(?:DLM|EXT),DEEPSLEEP OUT",
  };
  std::vector<std::string> stored;
  for (const auto& entry : Bootrom::messagePatterns) stored.push_back(entry.second);
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace zib::telvik::quon
