// The sample captures under examples/captures (a typescript of a terminal program, logs
// saved by Windows tools, a line corrected with backspaces), decoded with TextDecoder
// and cleaned with removeTerminalControls, give the records of the clean log of the same
// download, and exactly the records written beside each capture (NAME.records).
//
// STAND-IN: splitting a line at its carriage returns and removing the time stamp in front
// of it belong to the tool's own line handling (console_lines.h, time_prefix.h). The
// function `standInConsoleLines` below is a deliberately simple stand-in for that part (it
// splits at CR and knows one stamp form, "[2026-12-23T10:44:59.984] "), so that these
// tests see the two units alone, in reads of any size. The tool itself runs on the same
// files in ClassifyTool.TerminalAndWindowsCapturesGiveTheCleanLogsRecords and ConsoleFifo.*.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "bootrom.h"
#include "file_text.h"
#include "record_output.h"
#include "record_printing.h"
#include "terminal_controls.h"
#include "text_encoding.h"

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

const std::string kExamples = KELS_EXAMPLES_DIR;

// The whole input through the decoder, in reads of `readSize` bytes.
std::string decodeInReads(const std::string& bytes, std::size_t readSize, Encoding& encoding) {
  TextDecoder decoder([](std::uint64_t position, const std::string& reason) {
    ADD_FAILURE() << "broken at " << position << ": " << reason;
  });
  std::string text;
  std::string scratch;
  for (std::size_t at = 0; at < bytes.size(); at += readSize) {
    text.append(decoder.decode(std::string_view(bytes).substr(at, readSize), scratch));
  }
  text.append(decoder.finish(scratch));
  encoding = decoder.encoding();
  return text;
}

struct ConsoleLine {
  std::uint64_t number;  // of the physical (LF-terminated) line it came from
  std::string time;
  std::string text;
};

// STAND-IN for the tool's line handling (see the top of this file).
std::vector<ConsoleLine> standInConsoleLines(const std::string& text, bool removeControls) {
  static const boost::regex stamp(R"(^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})\] )");
  std::vector<ConsoleLine> lines;
  std::istringstream in(text);
  std::uint64_t number = 0;
  for (std::string physical; std::getline(in, physical);) {
    ++number;
    if (removeControls) removeTerminalControls(physical);
    std::istringstream pieces(physical);
    for (std::string piece; std::getline(pieces, piece, '\r');) {
      if (piece.empty()) continue;
      ConsoleLine line{number, "", piece};
      boost::smatch match;
      if (boost::regex_search(piece, match, stamp)) {
        line.time = match[1];
        line.text = match.suffix();
      }
      lines.push_back(line);
    }
  }
  return lines;
}

struct Classified {
  std::list<ParsedMessage> records;
  std::string printed;  // as the tool's text output writes them
};

Classified classify(const std::vector<ConsoleLine>& lines) {
  Classified classified;
  const std::string oneInput;
  for (const ConsoleLine& line : lines) {
    std::list<ParsedMessage> records;
    Bootrom::parseLine(line.text, records, false);
    for (const ParsedMessage& record : records) {
      appendRecord(classified.printed, RecordFormat::Text, Origin{oneInput, line.number, line.time},
                   record);
    }
    classified.records.splice(classified.records.end(), records);
  }
  return classified;
}

struct Capture {
  const char* name;
  Encoding encoding;
};

const Capture kCaptures[] = {
    {"tio-typescript", Encoding::Bytes},
    {"windows-utf16le", Encoding::Utf16LE},
    {"windows-utf8-mark", Encoding::Utf8WithMark},
    {"backspace-corrected", Encoding::Bytes},
};

TEST(ConsoleCaptures, GiveTheRecordsOfTheCleanLog) {
  const std::list<ParsedMessage> clean =
      Bootrom::parse(fileText(kExamples + "/console-firmware-download.log"));
  ASSERT_EQ(clean.size(), 22u);
  for (const Capture& capture : kCaptures) {
    const std::string path = kExamples + "/captures/" + capture.name;
    const std::string bytes = fileText(path + ".log");
    const std::string expectedPrinted = fileText(path + ".records");
    // Reads of one byte and of seven split UTF-16 units and escape sequences everywhere.
    for (std::size_t readSize : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
      SCOPED_TRACE(std::string(capture.name) + " in reads of " + std::to_string(readSize));
      Encoding encoding = Encoding::Undecided;
      const Classified classified =
          classify(standInConsoleLines(decodeInReads(bytes, readSize, encoding), true));
      EXPECT_EQ(encoding, capture.encoding);
      EXPECT_EQ(classified.records, clean);
      EXPECT_EQ(classified.printed, expectedPrinted);
    }
  }
}

// The captures need the units: their bytes as they stand, with only the stand-in's CR and
// stamp handling, miss records. (The UTF-8 mark stands before the boot ROM's banner line,
// which no pattern recognises, so there it costs no record.)
TEST(ConsoleCaptures, MissRecordsWithoutTheUnits) {
  for (const Capture& capture : kCaptures) {
    if (capture.encoding == Encoding::Utf8WithMark) continue;
    SCOPED_TRACE(capture.name);
    const std::string bytes = fileText(kExamples + "/captures/" + capture.name + ".log");
    EXPECT_LT(classify(standInConsoleLines(bytes, false)).records.size(), 22u);
  }
}

}  // namespace
}  // namespace bootrom_classify
