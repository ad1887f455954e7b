// bootrom-classify run in-process: its output formats, counts, threads, inputs and
// errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bootrom.h"
#include "classify_tool.h"
#include "console_corpus.h"
#include "mav_control.h"
#include "temporary_stream.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

// Runs the tool's entry function inside the test process and compares its exit status, output and
// error text with literals or with another run. A test writes its inputs with file, hands their
// paths and the options to run, and gets a ToolRun back. For this, run builds the argument list, a
// standard input and two string streams that can be read back. A test may also pass its own
// classifier to make a line fail. The fixture remembers the files made and removes them after the
// test. kCapture is the input that the format, standard input and trace tests share.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ClassifyTool : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
  void TearDown() override {
    // The tool runs in this process, so trace levels are switched off here rather than left to end
    // with a process of its own.
    mav::setAllTraceLevels(false);
    for (const std::string& path : files) std::remove(path.c_str());
  }

  // A file with `content` in the test's temporary folder.
  std::string file(const std::string& name, const std::string& content) {
    // The running test's name is part of the path, so tests that each ask for "capture.log" do not
    // overwrite or remove one another's file. Within one test, the same name gives the same path.
    const std::string path = ::testing::TempDir() + "bootrom_classify_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             name;
    // The unnamed stream is closed at the end of this statement, so the content is written out
    // before the tool opens the file. Binary mode keeps "\r\n" and odd bytes as they are on
    // Windows too.
    std::ofstream(path, std::ios::binary) << content;
    files.push_back(path);
    return path;
  }

  ToolRun run(std::vector<std::string> args, const std::string& standardInput = "",
              const LineClassifier& classify = LineClassifier()) {
    // Options start at index 1 of an argument list, so the program name has to come first.
    args.insert(args.begin(), "bootrom-classify");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the tool
    // has returned. That is why the name is inserted before this loop.
    for (const std::string& a : args) argv.push_back(a.c_str());
    zib::telvik::quon::testing::TemporaryStream in(standardInput);
    std::ostringstream out, err;
    ToolRun result;
    result.status =
        runClassifyTool(static_cast<int>(argv.size()), argv.data(), in.get(), out, err, classify);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::vector<std::string> files;
};

const std::string kCapture =
    "noise\n"
    "DLM,[BOOTROM] Writing... Don't cut power\n"
    "EXT,[/fw/a.bin /Upload] NG!\n"
    "DLM,[a.bin] error \"7\", Upgrading complete\r\n"
    "DLM,[b\\c] OK\n"
    "ECODE,E12,3";

TEST_F(ClassifyTool, WritesOneReadableLinePerRecord) {
  const ToolRun r = run({file("capture.log", kCapture)});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, IsEmpty());
  EXPECT_EQ(r.out,
            "2: MessageType_WritingBootrom\n"
            "2: MessageType_FileProgress \"BOOTROM\" \"Writing... Don't cut power\"\n"
            "3: MessageType_UploadingFileFailed \"/fw/a.bin\" \"NG\" [failed]\n"
            "4: MessageType_FileProgress \"a.bin\" \"error \\\"7\\\", Upgrading complete\\r\" "
            "[ok,failed]\n"
            "5: MessageType_FileProgress \"b\\\\c\" \"OK\" [ok]\n"
            "6: MessageType_BootromError \"12\" \"3\"\n");
}

TEST_F(ClassifyTool, ReadsStandardInputWithoutFileOrWithDash) {
  const ToolRun none = run({}, kCapture);
  const ToolRun dash = run({"-"}, kCapture);
  EXPECT_EQ(none.status, 0);
  // With a single input no name precedes the line numbers, so the output for a file can be equal
  // to that for standard input.
  EXPECT_EQ(none.out, run({file("capture.log", kCapture)}).out);
  EXPECT_EQ(dash.out, none.out);
}

TEST_F(ClassifyTool, JsonLinesCarryExactlyTheRecordKeys) {
  const ToolRun r = run({"--format", "jsonl", file("capture.log", kCapture)});
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 6u);
  for (const nlohmann::json& o : objects) {
    std::set<std::string> keys;
    for (const auto& item : o.items()) keys.insert(item.key());
    // Comparing whole sets makes an additional key fail as well as a missing one.
    EXPECT_EQ(keys, (std::set<std::string>{"line", "type", "submatches", "succeeded", "failed"}));
  }
  EXPECT_EQ(objects[3]["line"], 4);
  EXPECT_EQ(objects[3]["type"], "MessageType_FileProgress");
  EXPECT_EQ(objects[3]["submatches"],
            nlohmann::json::array({"a.bin", "error \"7\", Upgrading complete\r"}));
  EXPECT_EQ(objects[3]["succeeded"], true);
  EXPECT_EQ(objects[3]["failed"], true);
}

TEST_F(ClassifyTool, JsonStaysValidForAnyBytes) {
  std::string tag;
  for (int b = 0; b < 256; ++b) {
    // A line feed would end the line and "]" the tag. With "/" left out too, the tag holds 253 of
    // the 256 byte values, among them NUL, quotes, the backslash and bytes that are not valid
    // UTF-8.
    if (b != '\n' && b != '/' && b != ']') tag += static_cast<char>(b);
  }
  const ToolRun r = run({"--format", "jsonl", "-"}, "DLM,[" + tag + "] \xc3\xa9 \xe9 OK\n");
  ASSERT_EQ(r.status, 0);
  const nlohmann::json o = nlohmann::json::parse(r.out);  // throws on invalid JSON
  const std::string second = o["submatches"][1];
  EXPECT_EQ(second, "\xc3\xa9 \xef\xbf\xbd OK");  // valid UTF-8 kept, a stray byte is U+FFFD
  const std::string first = o["submatches"][0];
  // The length is given because the text begins with a NUL byte; without it the expected string
  // would be empty.
  EXPECT_EQ(first.substr(0, 3), std::string("\0\x01\x02", 3));
}

TEST_F(ClassifyTool, SeveralInputsAreNamedAndCountedApart) {
  const std::string a = file("a.log", "DLM,DEEPSLEEP IN\nDLM,DEEPSLEEP OUT\n");
  // The last line has no line feed but counts: this input has two lines and one record.
  const std::string b = file("b.log", "x\nDLM,DEEPSLEEP IN");
  const ToolRun records = run({a, b});
  // Line numbers start again at 1 for each input, which is why the name stands before them.
  EXPECT_EQ(records.out, a + ":1: MessageType_DeepSleepEnter\n" + a +
                             ":2: MessageType_DeepSleepLeave\n" + b +
                             ":2: MessageType_DeepSleepEnter\n");
  const ToolRun counts = run({"--count", a, b});
  EXPECT_THAT(counts.out, HasSubstr("==> " + b + " <==\nMessageType_BootromError 0\n"));
  EXPECT_THAT(counts.out, HasSubstr("MessageType_DeepSleepEnter 1\nMessageType_DeepSleepLeave "
                                    "0\nrecords 1\nlines 2\n==> all inputs <==\n"));
  EXPECT_THAT(counts.out, HasSubstr("MessageType_DeepSleepEnter 2\nMessageType_DeepSleepLeave "
                                    "1\nrecords 3\nlines 4\n"));
  const ToolRun json = run({"--count", "--format", "jsonl", a});
  // Parsing accepts exactly one JSON value, so a further summary object for a single input would
  // throw here. Comparing parsed values leaves the order of the keys open; types that never
  // occurred must be present with 0.
  EXPECT_EQ(nlohmann::json::parse(json.out),
            nlohmann::json::parse(
                R"({"lines":2,"records":2,"types":{"MessageType_BootromError":0,
                "MessageType_DownloadModeOrange":0,"MessageType_DownloadMode":0,
                "MessageType_DownloadShell":0,"MessageType_WritingBootrom":0,
                "MessageType_UploadingFile":0,"MessageType_UploadingFileFailed":0,
                "MessageType_FileProgress":0,"MessageType_Rebooting":0,
                "MessageType_RequestRebootViaResetKey":0,
                "MessageType_RequestRebootViaPowerSwitch":0,"MessageType_DeepSleepEnter":1,
                "MessageType_DeepSleepLeave":1}})"));
}

// Several batches of 1 MiB: every thread count gives the output of one thread, with
// the line numbers that numbering the whole text gives.
TEST_F(ClassifyTool, OutputIsTheSameForAnyNumberOfJobs) {
  zib::telvik::quon::testing::ConsoleCorpus corpus(7);
  const std::string text = corpus.fieldCapture(90000);
  // Text of more than 2 MiB makes more than two batches, without which several jobs would have
  // little to put in the wrong order.
  ASSERT_GT(text.size(), 2u << 20);
  const std::string path = file("large.log", text);
  const ToolRun one = run({"--format", "jsonl", "--jobs", "1", path});
  ASSERT_EQ(one.status, 0);
  for (const char* jobs : {"2", "5"}) {
    EXPECT_EQ(run({"--format", "jsonl", "--jobs", jobs, path}).out, one.out) << jobs;
  }
  // The default number of jobs has to give the same bytes as well.
  EXPECT_EQ(run({"--format", "jsonl", path}).out, one.out);

  // The reference comes from one pass over the whole text, without the tool's batches, so a wrong
  // line number after a batch border would show. It holds one "line type" pair per record.
  std::string expected;
  Bootrom::parseNumbered(text, [&](std::uint64_t line, ParsedMessage&& record) {
    expected += std::to_string(line) + " " + std::to_string(record.type) + "\n";
  });
  std::string fromTool;
  std::istringstream lines(one.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json o = nlohmann::json::parse(line);
    // The output has type names and the reference has numbers, so names are looked up in reverse.
    // A name that is not in the table leaves -1 in the compared text.
    int type = -1;
    for (const auto& [t, name] : Bootrom::messageTypeNames) {
      if (name == o["type"]) type = t;
    }
    fromTool += std::to_string(o["line"].get<std::uint64_t>()) + " " + std::to_string(type) + "\n";
  }
  EXPECT_EQ(fromTool, expected);
}

TEST_F(ClassifyTool, AnUnreadableInputIsNamedAndTheOthersStillClassified) {
  const std::string good = file("good.log", "DLM,DEEPSLEEP IN\n");
  const std::string missing = ::testing::TempDir() + "bootrom_classify_no_such.log";
  // The good file stands between two bad inputs, so the tool must go on after the first failure
  // and keep the output when a later one follows. The missing file fails on opening, the folder on
  // reading.
  const ToolRun r = run({missing, good, ::testing::TempDir()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, good + ":1: MessageType_DeepSleepEnter\n");
  EXPECT_THAT(r.err, HasSubstr("cannot open '" + missing + "': No such file or directory"));
  EXPECT_THAT(r.err, HasSubstr("cannot read '" + ::testing::TempDir() + "': Is a directory"));
}

TEST_F(ClassifyTool, UsageErrorsNameTheArgument) {
  // Each case pairs the arguments with a text that the error must contain: the option for "--jobs
  // 0", the rejected value for "--jobs many".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--format", "xml"}, "xml"},
      {{"--jobs", "0"}, "--jobs"},
      {{"--jobs", "many"}, "many"},
  };
  for (const auto& [args, named] : cases) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << named;
    EXPECT_THAT(r.err, HasSubstr(named));
    EXPECT_THAT(r.out, IsEmpty());
  }
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("U+FFFD"));
}

// A line on which the regular-expression library gives up is reported with its number;
// the lines after it are still classified, in any number of threads.
TEST_F(ClassifyTool, ALineThatCannotBeClassifiedIsReportedAndSkipped) {
  const LineClassifier givesUpOnBoom = [](std::string_view line,
                                          std::list<ParsedMessage>& records) {
    Bootrom::parseLine(line, records);
    if (line.find("BOOM") != std::string_view::npos) {
      throw std::runtime_error(
          "The complexity of matching the regular expression exceeded "
          "predefined bounds.");
    }
  };
  const std::string path = file("boom.log", "DLM,[BOOM] OK\nDLM,DEEPSLEEP IN\n");
  for (const char* jobs : {"1", "3"}) {
    const ToolRun r = run({"--jobs", jobs, path}, "", givesUpOnBoom);
    // A skipped line gives status 1, unlike the 2 of a usage error or an unreadable input.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2: MessageType_DeepSleepEnter\n");  // nothing kept of line 1
    EXPECT_THAT(r.err, HasSubstr(path + ":1: line not classified: The complexity"));
  }
}

TEST_F(ClassifyTool, TraceClassifiesEachInputAsOneMessage) {
  const std::string path = file("capture.log", kCapture);
  // The reference run is finished before the recorder exists and before tracing is asked for.
  const std::string plain = run({path}).out;
  mav::Recorder recorder;
  const ToolRun traced = run({"--trace", path});
  EXPECT_EQ(traced.status, 0);
  EXPECT_EQ(traced.out, plain);
  const std::vector<mav::Record> records = recorder.records();
  ASSERT_FALSE(records.empty());
  // The first message holds the entire capture with its line feeds, not just its first line.
  EXPECT_EQ(records[0].message, "[message=" + kCapture + "]");
  std::size_t messages = 0;
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
  // its result adds 0 or 1. A trace made line by line would count more than one.
  for (const mav::Record& r : records) messages += r.message.rfind("[message=", 0) == 0;
  EXPECT_EQ(messages, 1u);
}

}  // namespace
}  // namespace bootrom_classify
