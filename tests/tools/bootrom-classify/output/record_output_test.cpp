// JSON Lines records written without a json object per record are byte for byte what
// nlohmann-json's dump() makes of the record's object, for any bytes in any field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "record_output.h"

namespace bootrom_classify {
namespace {

using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;

// The record as an object, dumped: the form the records are defined by.
std::string dumpedObject(const Origin& origin, const ParsedMessage& record,
                         const std::string& typeName) {
  nlohmann::ordered_json object;
  if (!origin.file.empty()) object["file"] = origin.file;
  object["line"] = origin.line;
  if (!origin.time.empty()) object["time"] = origin.time;
  object["type"] = typeName;
  object["submatches"] = nlohmann::ordered_json::array();
  for (const std::string& s : record.submatches) object["submatches"].push_back(s);
  object["succeeded"] = record.succeeded;
  object["failed"] = record.failed;
  const std::string dumped =
      object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // nlohmann writes C1 controls (U+0080 to U+009F) as they are; the tool escapes them, as
  // JSON allows, so that no terminal acts on them.
  std::string escaped;
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    if (dumped[i] == '\xc2' && next >= 0x80 && next < 0xa0) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", next);
      escaped += code;
      ++i;
    } else {
      escaped += dumped[i];
    }
  }
  return escaped;
}

std::string jsonRecord(const Origin& origin, const ParsedMessage& record) {
  std::string out;
  appendRecord(out, RecordFormat::Jsonl, origin, record);
  return out;
}

// Texts that take every branch of escaping and of replacing bytes that are not UTF-8.
const std::vector<std::string> kTrickyTexts = {
    "",
    "plain ASCII [tag] 50%",
    "quote \" backslash \\ slash /",
    std::string("NUL \0 and \x01\x1f\x7f", 13),
    "\b\f\n\r\t",
    "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",  // two, three and four bytes
    "\xe9 lone Latin-1 byte",
    "\x80\xbf continuation bytes alone",
    "\xc3",                               // cut at the end
    "\xe2\x82",                           // cut at the end
    "\xf0\x9f\x98",                       // cut at the end
    "\xe2\x82x cut before ASCII",         // the ASCII byte is read again
    "\xc3\xc3\xa9",                       // cut before a new sequence
    "\xc0\xaf overlong",                  // never valid
    "\xed\xa0\x80 surrogate",             // U+D800
    "\xf4\x90\x80\x80 above U+10FFFF",    //
    "\xf5\xff\xfe bytes never in UTF-8",  //
};

TEST(JsonRecord, IsWhatDumpMakesOfTheObjectForTrickyTexts) {
  const std::string noFile;
  const std::string file = "capture \xe9.log";
  for (const std::string& text : kTrickyTexts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    ParsedMessage record(zib::telvik::quon::MessageType_FileProgress);
    record.submatches = {text, "OK " + text};
    record.succeeded = true;
    for (const std::string* name : {&noFile, &file}) {
      for (const std::string_view time : {std::string_view(), std::string_view(text)}) {
        const Origin origin{*name, 12345678901234ull, time};
        EXPECT_EQ(jsonRecord(origin, record),
                  dumpedObject(origin, record, "MessageType_FileProgress"));
      }
    }
  }
}

TEST(JsonRecord, IsWhatDumpMakesOfTheObjectForRandomBytes) {
  std::mt19937 random(11);
  // Mostly bytes that need care: control bytes, high bytes, quotes and backslashes.
  const std::string interesting = std::string("\0\x01\x1f\"\\\x7f", 6) + "aZ \xc3\xa9\xe2\x82\xac";
  auto randomText = [&] {
    std::string text;
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 24)(random);
    for (std::size_t i = 0; i < length; ++i) {
      text += random() % 2 ? interesting[random() % interesting.size()]
                           : static_cast<char>(random() % 256);
    }
    return text;
  };
  const std::string noFile;
  for (int i = 0; i < 5000; ++i) {
    ParsedMessage record(zib::telvik::quon::MessageType_UploadingFileFailed);
    for (std::size_t n = random() % 3; n > 0; --n) record.submatches.push_back(randomText());
    record.succeeded = random() % 2 == 0;
    record.failed = random() % 2 == 0;
    const std::string file = i % 2 ? randomText() : noFile;
    const std::string time = randomText();
    const Origin origin{file, static_cast<std::uint64_t>(random()), time};
    const std::string written = jsonRecord(origin, record);
    ASSERT_EQ(written, dumpedObject(origin, record, "MessageType_UploadingFileFailed"))
        << ::testing::PrintToString(written);
  }
}

}  // namespace
}  // namespace bootrom_classify
