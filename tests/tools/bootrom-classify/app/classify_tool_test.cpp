// bootrom-classify run in-process: its output formats, counts, threads, inputs and
// errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>
#include <nlohmann/json.hpp>

#include "bootrom.h"
#include "classify_tool.h"
#include "console_corpus.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "temporary_stream.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

using testing::ToolRun;

class ClassifyTool : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
  void TearDown() override {
    mav::setAllTraceLevels(false);
    for (const std::string& path : files) std::remove(path.c_str());
  }

  // A file with `content` in the test's temporary folder.
  std::string file(const std::string& name, const std::string& content) {
    std::string path = ::testing::TempDir() + "bootrom_classify_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path, std::ios::binary) << content;
    files.push_back(path);
    return path;
  }

  ToolRun run(std::vector<std::string> args, const std::string& standardInput = "",
              const ToolHooks& hooks = ToolHooks()) {
    return testing::runInProcess(std::move(args), standardInput, hooks);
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
  const ToolRun r = run({"--lines", "exact", file("capture.log", kCapture)});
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
  EXPECT_EQ(none.out, run({file("capture.log", kCapture)}).out);
  EXPECT_EQ(dash.out, none.out);
}

TEST_F(ClassifyTool, JsonLinesCarryExactlyTheRecordKeys) {
  const ToolRun r = run({"--format", "jsonl", "--lines", "exact", file("capture.log", kCapture)});
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 6u);
  for (const nlohmann::json& o : objects) {
    std::set<std::string> keys;
    for (const auto& item : o.items()) keys.insert(item.key());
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
    if (b != '\n' && b != '/' && b != ']') tag += static_cast<char>(b);
  }
  const ToolRun r =
      run({"--format", "jsonl", "--lines", "exact", "-"}, "DLM,[" + tag + "] \xc3\xa9 \xe9 OK\n");
  ASSERT_EQ(r.status, 0);
  const nlohmann::json o = nlohmann::json::parse(r.out);  // throws on invalid JSON
  const std::string second = o["submatches"][1];
  EXPECT_EQ(second, "\xc3\xa9 \xef\xbf\xbd OK");  // valid UTF-8 kept, a stray byte is U+FFFD
  const std::string first = o["submatches"][0];
  EXPECT_EQ(first.substr(0, 3), std::string("\0\x01\x02", 3));
}

TEST_F(ClassifyTool, SeveralInputsAreNamedAndCountedApart) {
  const std::string a = file("a.log", "DLM,DEEPSLEEP IN\nDLM,DEEPSLEEP OUT\n");
  const std::string b = file("b.log", "x\nDLM,DEEPSLEEP IN");
  const ToolRun records = run({a, b});
  EXPECT_EQ(records.out, a + ":1: MessageType_DeepSleepEnter\n" + a +
                             ":2: MessageType_DeepSleepLeave\n" + b +
                             ":2: MessageType_DeepSleepEnter\n");
  const ToolRun counts = run({"--count", a, b});
  EXPECT_THAT(counts.out, HasSubstr("==> " + b + " <==\nMessageType_BootromError 0\n"));
  EXPECT_THAT(counts.out, HasSubstr("MessageType_DeepSleepEnter 1\nMessageType_DeepSleepLeave "
                                    "0\nrecords 1\nlines 2\n=== total ===\n"));
  EXPECT_THAT(counts.out, HasSubstr("MessageType_DeepSleepEnter 2\nMessageType_DeepSleepLeave "
                                    "1\nrecords 3\nlines 4\n"));
  const ToolRun json = run({"--count", "--format", "jsonl", a});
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
  ASSERT_GT(text.size(), 2u << 20);
  const std::string path = file("large.log", text);
  const ToolRun one = run({"--format", "jsonl", "--lines", "exact", "--jobs", "1", path});
  ASSERT_EQ(one.status, 0);
  for (const char* jobs : {"2", "5"}) {
    EXPECT_EQ(run({"--format", "jsonl", "--lines", "exact", "--jobs", jobs, path}).out, one.out)
        << jobs;
  }
  EXPECT_EQ(run({"--format", "jsonl", "--lines", "exact", "--jobs", "0", path}).out, one.out);

  std::string expected;
  Bootrom::parseNumbered(text, [&](std::uint64_t line, ParsedMessage&& record) {
    expected += std::to_string(line) + " " + std::to_string(record.type) + "\n";
  });
  std::string fromTool;
  std::istringstream lines(one.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json o = nlohmann::json::parse(line);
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
  const ToolRun r = run({missing, good, ::testing::TempDir()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, good + ":1: MessageType_DeepSleepEnter\n");
  EXPECT_THAT(r.err, HasSubstr("cannot open '" + missing + "': No such file or directory"));
  EXPECT_THAT(r.err, HasSubstr("cannot read '" + ::testing::TempDir() + "': Is a directory"));
}

TEST_F(ClassifyTool, UsageErrorsNameTheArgument) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--format", "xml"}, "xml"},
      {{"--jobs", "300"}, "--jobs"},
      {{"--lines", "crlf"}, "crlf"},
      {{"--max-line", "12X"}, "12X"},
      {{"--prefix", "(unclosed"}, "(unclosed"},
      {{"--follow"}, "--follow"},
      {{"--follow", "a", "b"}, "--follow"},
      {{"--serial", "/dev/ttyS0", "a"}, "--serial"},
      {{"--jobs", "many"}, "many"},
  };
  for (const auto& [args, named] : cases) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << named;
    EXPECT_THAT(r.err, HasSubstr(named));
    EXPECT_THAT(r.out, IsEmpty());
  }
  // In the tool's words, not the option library's; options that would do nothing in the
  // mode given are refused.
  const std::vector<std::pair<std::vector<std::string>, std::string>> worded = {
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"-cx", "a"}, "unknown option '-x'"},
      {{"--format"}, "--format needs a value (FORMAT)"},
      {{"-r", "--count"}, "-r needs a value (DIR)"},
      {{"--count=0", "a"}, "--count takes no value"},
      {{"--format", "xml"}, "--format: 'xml' is not text or jsonl"},
      {{"--jobs", "300"}, "--jobs: '300' is not a number from 0 to 256"},
      {{"--baud", "9600", "a"}, "--baud is the speed of --serial: give --serial too"},
      {{"--color", "sometimes"}, "--color: 'sometimes' is not auto, always or never"},
      {{"--color=always", "--format", "jsonl"}, "--color=always colours text records and"},
      {{"--color=always", "-c"}, "--color=always colours text records and"},
      {{"--trace", "--jobs", "2"}, "--trace classifies each input as one message"},
      {{"-o", "r.txt", "a"}, "--output is where --report writes the report"},
      {{"--follow", "-r", "."}, "--follow follows exactly one FILE"},
  };
  for (const auto& [args, message] : worded) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_THAT(r.err, ::testing::StartsWith("bootrom-classify: " + message));
    EXPECT_THAT(r.err, HasSubstr("\nRun 'bootrom-classify --help' for usage.\n"));
  }
  // What is allowed together: --color=never wherever, --color=always with the report.
  const std::string some = file("some.log", "DLM,DEEPSLEEP IN\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--color=never", "--format", "jsonl", some},
           {"--color=never", "-c", some},
           {"--color=always", "--report", "json", some},
           {"--jobs", "2", "--count", some},
       }) {
    const ToolRun r = run(args);
    EXPECT_NE(r.status, 2) << ::testing::PrintToString(args) << r.err;
  }
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: bootrom-classify ", 0), 0u);
  EXPECT_THAT(help.out, HasSubstr("U+FFFD"));
  EXPECT_THAT(help.out, HasSubstr("Exit status: 0 when at least one record was found"));
  const ToolRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, ::testing::StartsWith("bootrom-classify "));
}

// Off a terminal (here a stream in memory) records have colours only with --color=always:
// the type bold, ok green, failed red.
TEST_F(ClassifyTool, RecordsHaveColoursOffATerminalOnlyWhenAlwaysIsAsked) {
  const std::string capture =
      "DLM,[a] OK\nEXT,[/fw/a.bin /Upload] NG!\nDLM,[a] error 1, Upgrading complete\n";
  const std::string plain =
      "1: MessageType_FileProgress \"a\" \"OK\" [ok]\n"
      "2: MessageType_UploadingFileFailed \"/fw/a.bin\" \"NG\" [failed]\n"
      "3: MessageType_FileProgress \"a\" \"error 1, Upgrading complete\" [ok,failed]\n";
  const std::string coloured =
      "1: \x1b[1mMessageType_FileProgress\x1b[0m \"a\" \"OK\" [\x1b[32mok\x1b[0m]\n"
      "2: \x1b[1mMessageType_UploadingFileFailed\x1b[0m \"/fw/a.bin\" \"NG\" "
      "[\x1b[31mfailed\x1b[0m]\n"
      "3: \x1b[1mMessageType_FileProgress\x1b[0m \"a\" \"error 1, Upgrading complete\" "
      "[\x1b[32mok\x1b[0m,\x1b[31mfailed\x1b[0m]\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-"}, plain},
      {{"--color=auto", "-"}, plain},
      {{"--color=never", "-"}, plain},
      {{"--color=always", "-"}, coloured},
      {{"--colour", "always", "-"}, coloured},
  };
  for (const auto& [args, out] : cases) {
    const ToolRun r = run(args, capture);
    EXPECT_EQ(r.status, 0) << args[0] << r.err;
    EXPECT_EQ(r.out, out) << args[0];
  }
  // JSON Lines with colours allowed, but not asked for where none can be.
  EXPECT_EQ(run({"--color=never", "--format", "jsonl", "-"}, capture).out,
            run({"--format", "jsonl", "-"}, capture).out);
}

// A line on which the regular-expression library gives up is reported with its number;
// the lines after it are still classified, in any number of threads.
TEST_F(ClassifyTool, ALineThatCannotBeClassifiedIsReportedAndSkipped) {
  ToolHooks givesUpOnBoom;
  givesUpOnBoom.classify = [](std::string_view line, std::list<ParsedMessage>& records) {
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
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "2: MessageType_DeepSleepEnter\n");  // nothing kept of line 1
    EXPECT_THAT(r.err, HasSubstr(path + ":1: line not classified: The complexity"));
  }
}

TEST_F(ClassifyTool, TraceClassifiesEachInputAsOneMessage) {
  const std::string path = file("capture.log", kCapture);
  const std::string plain = run({"--lines", "exact", path}).out;
  mav::Recorder recorder;
  const ToolRun traced = run({"--trace", "--lines", "exact", path});
  EXPECT_EQ(traced.status, 0);
  EXPECT_EQ(traced.out, plain);
  const std::vector<mav::Record> records = recorder.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].message, "[message=" + kCapture + "]");
  std::size_t messages = 0;
  for (const mav::Record& r : records) messages += r.message.rfind("[message=", 0) == 0;
  EXPECT_EQ(messages, 1u);
}

// Records as type, submatches and flags, one a line, from the tool's JSON Lines or from
// Bootrom::parseNumbered, to compare the two.
std::string recordsOf(const std::string& jsonLines) {
  std::string out;
  std::istringstream lines(jsonLines);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json o = nlohmann::json::parse(line);
    out += std::to_string(o["line"].get<std::uint64_t>()) + " " + o["type"].get<std::string>();
    for (const auto& s : o["submatches"]) out += " [" + s.get<std::string>() + "]";
    out += o["succeeded"].get<bool>() ? " ok" : "";
    out += o["failed"].get<bool>() ? " failed" : "";
    out += "\n";
  }
  return out;
}

std::string recordsOfParse(const std::string& text) {
  std::string out;
  Bootrom::parseNumbered(text, [&](std::uint64_t line, ParsedMessage&& r) {
    out += std::to_string(line) + " " + Bootrom::messageTypeNames.at(r.type);
    // As JSON writes them: a byte outside UTF-8 becomes U+FFFD.
    for (const std::string& s : r.submatches) {
      out += " [" +
             nlohmann::json::parse(
                 nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                 .get<std::string>() +
             "]";
    }
    out += r.succeeded ? " ok" : "";
    out += r.failed ? " failed" : "";
    out += "\n";
  });
  return out;
}

// --lines exact gives the records of Bootrom::parse on the whole input, on the lines that
// the classifier's own differential test uses (CRs, NULs, long lines, near-misses).
TEST_F(ClassifyTool, ExactLinesGiveTheRecordsOfParse) {
  zib::telvik::quon::testing::ConsoleCorpus corpus(11);
  std::string text;
  for (const std::string& line : corpus.differentialLines(3000)) text += line + "\n";
  const std::string path = file("differential.log", text);
  for (const char* jobs : {"1", "4"}) {
    const ToolRun r = run({"--lines", "exact", "--format", "jsonl", "--jobs", jobs, path});
    ASSERT_NE(r.status, 2) << r.err;
    EXPECT_EQ(recordsOf(r.out), recordsOfParse(text)) << jobs;
  }
}

const std::string kExample = [] {
  std::ifstream in(EXAMPLES_DIR "/console-firmware-download.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}();

std::string withCrlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The default console mode reads a CRLF capture as its LF form, and a capture without
// stamps and CRs exactly as --lines exact does.
TEST_F(ClassifyTool, ConsoleLinesReadCrlfCapturesAsTheirLfForm) {
  ASSERT_FALSE(kExample.empty());
  const ToolRun lf = run({"-"}, kExample);
  EXPECT_EQ(lf.out, run({"--lines", "exact", "-"}, kExample).out);
  const ToolRun crlf = run({"-"}, withCrlf(kExample));
  EXPECT_EQ(crlf.status, 0);
  EXPECT_EQ(crlf.out, lf.out);
  EXPECT_THAT(crlf.out, HasSubstr("MessageType_DeepSleepEnter"));

  zib::telvik::quon::testing::ConsoleCorpus corpus(3);
  std::string field = corpus.fieldCapture(20000);
  field.erase(std::remove(field.begin(), field.end(), '\r'), field.end());
  const std::string path = file("field.log", field);
  EXPECT_EQ(run({"--format", "jsonl", path}).out,
            run({"--format", "jsonl", "--lines", "exact", path}).out);
}

TEST_F(ClassifyTool, RedrawnProgressGivesEveryStepOnItsPhysicalLine) {
  const ToolRun r = run({"-"},
                        "DLM,[a.bin] 35%\rDLM,[a.bin] 50%\rDLM,[a.bin] Upgrading complete\r\nDLM,"
                        "DEEPSLEEP IN\r\n");
  EXPECT_EQ(r.out,
            "1: MessageType_FileProgress \"a.bin\" \"35%\"\n"
            "1: MessageType_FileProgress \"a.bin\" \"50%\"\n"
            "1: MessageType_FileProgress \"a.bin\" \"Upgrading complete\" [ok]\n"
            "2: MessageType_DeepSleepEnter\n");
}

// In text the time follows FILE:LINE:, which leads the record as in grep's output, so
// that editors and terminals can jump to the line.
TEST_F(ClassifyTool, TimeStampsLeaveTheLineAndComeWithTheRecord) {
  const std::string capture =
      "=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=\r\n"
      "[2026-12-22 10:00:01.250] DLM,DEEPSLEEP IN\r\n"
      "DLM,DEEPSLEEP OUT\r\n";
  const ToolRun text = run({"-"}, capture);
  EXPECT_EQ(text.out,
            "2: 2026-12-22 10:00:01.250 MessageType_DeepSleepEnter\n"
            "3: MessageType_DeepSleepLeave\n");
  const std::string a = file("a.log", capture);
  EXPECT_EQ(run({a, "-"}, "[   1.500000] DLM,[x] OK\n").out,
            a + ":2: 2026-12-22 10:00:01.250 MessageType_DeepSleepEnter\n" + a +
                ":3: MessageType_DeepSleepLeave\n" +
                "(standard input):1: 1.500000 MessageType_FileProgress \"x\" \"OK\" [ok]\n");
  const ToolRun json = run({"--format", "jsonl", "-"}, capture);
  EXPECT_EQ(nlohmann::json::parse(json.out.substr(0, json.out.find('\n')))["time"],
            "2026-12-22 10:00:01.250");
  // Detection off: the stamped line is classified as it stands, and matches nothing.
  EXPECT_EQ(run({"--prefix", "none", "-"}, capture).out, "3: MessageType_DeepSleepLeave\n");
  // The user's own form.
  EXPECT_EQ(run({"--prefix", "#(?<time>\\d+): ", "-"}, "#7: DLM,DEEPSLEEP IN\n").out,
            "1: 7 MessageType_DeepSleepEnter\n");
}

// What a report would see: each input before its records, then each record with its input,
// physical line and time stamp, in input order.
TEST_F(ClassifyTool, HooksSeeInputsAndRecordsInOrder) {
  std::vector<std::string> seen;
  ToolHooks hooks;
  hooks.onInput = [&](const InputInfo& input) {
    seen.push_back("input " + input.name + (input.live ? " live" : " file"));
  };
  hooks.onRecord = [&](const std::string& input, std::uint64_t line, const TimeStamp* time,
                       const ParsedMessage& record) {
    seen.push_back(
        input + ":" + std::to_string(line) + " " + std::to_string(record.type) +
        (time ? " @" + time->text + "=" + std::to_string(time->seconds.value_or(-1)) : ""));
  };
  const std::string a = file("a.log", "[   1.500000] DLM,DEEPSLEEP IN\n");
  const ToolRun r = run({"--count", "-", a}, "x\nDLM,DEEPSLEEP OUT\n", hooks);
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(seen, ::testing::ElementsAre("input (standard input) file", "(standard input):2 13",
                                           "input " + a + " file", a + ":1 12 @1.500000=1.500000"));
}

#if !defined(_WIN32)
// What the live view shows before a banner: the progress hook hears what each batch of a
// live input (a pipe here) gave, and a file gives nothing to hear.
TEST_F(ClassifyTool, ProgressHookCountsWhatALiveInputGave) {
  const std::string text = "DLM,DEEPSLEEP IN\n\xff\xfe\x01junk\nDLM,[a.bin] 35%\r\n\xe4\xb8\xad\n";
  InputProgress total;
  int calls = 0;
  ToolHooks hooks;
  hooks.onProgress = [&](const InputProgress& batch) {
    total += batch;
    ++calls;
  };
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
  });
  std::FILE* in = fdopen(ends[0], "rb");
  std::ostringstream out, err;
  const char* argv[] = {"bootrom-classify", "--count", "-"};
  EXPECT_EQ(runClassifyTool(3, argv, in, out, err, hooks), 0);
  writer.join();
  std::fclose(in);
  EXPECT_EQ(total.bytes, text.size());
  EXPECT_EQ(total.lines, 4u);
  EXPECT_EQ(total.nonTextBytes, 3u);
  EXPECT_TRUE(total.lastByte.has_value());
  EXPECT_GT(calls, 0);

  calls = 0;
  run({"--count", file("a.log", text)}, "", hooks);
  EXPECT_EQ(calls, 0);
}
#endif

TEST_F(ClassifyTool, ExitStatusSaysWhetherRecordsWereFound) {
  const std::string none = file("none.log", "noise\n");
  const std::string some = file("some.log", "DLM,DEEPSLEEP IN\n");
  EXPECT_EQ(run({none}).status, 1);
  EXPECT_EQ(run({"-c", none}).status, 1);
  EXPECT_EQ(run({none, some}).status, 0);
  EXPECT_EQ(run({"-c", some}).status, 0);
  const ToolRun trouble = run({some, ::testing::TempDir() + "bootrom_classify_missing"});
  EXPECT_EQ(trouble.status, 2);  // trouble outweighs what was found
  EXPECT_EQ(trouble.out, some + ":1: MessageType_DeepSleepEnter\n");
}

// The --prefix of a hint, as the hint writes it between single quotes.
std::string suggestedPrefix(const std::string& hint) {
  const std::string before = "try --prefix '";
  const std::size_t at = hint.find(before);
  if (at == std::string::npos) return "";
  const std::size_t from = at + before.size();
  return hint.substr(from, hint.rfind('\'') - from);
}

// A capture whose boot-ROM lines carry a prefix the tool does not know gives no record and
// a hint that names the prefix (escaped) and a --prefix that gives the records; the exit
// status stays that of no record. No hint where the input gave a record, or where nothing
// but a known time prefix or a word stands before the boot-ROM text.
TEST_F(ClassifyTool, PrefixedBootRomLinesWithoutRecordsGetAHint) {
  const std::string kernelLines =
      "<host> kernel: DLM,Download Mode Version 3.14\n"
      "noise\n"
      "<host> kernel: EXT,[/fw/a.bin /Upload] NG!\n";
  struct Case {
    std::string capture;
    std::string hint;         // after "(standard input): "; empty for none
    std::string firstRecord;  // with the suggested --prefix
  } cases[] = {
      {kernelLines,
       "no boot-ROM line recognised, but 2 lines hold boot-ROM text after a prefix such as "
       "'<host> kernel: '; try --prefix '<host> kernel: '\n",
       "1: <host> kernel: MessageType_DownloadMode\n"},
      {"#123| DLM,DEEPSLEEP IN\n#1234| ECODE,E12,3\n",
       "no boot-ROM line recognised, but 2 lines hold boot-ROM text after a prefix such as "
       "'#123| '; try --prefix '#\\d+\\| '\n",
       "1: #123| MessageType_DeepSleepEnter\n"},
      // A time prefix found before the host: the suggestion keeps it as the time.
      {"Dec 22 10:00:01 myhost kernel: DLM,DEEPSLEEP IN\n",
       "no boot-ROM line recognised, but 1 line holds boot-ROM text after a prefix such as "
       "'Dec 22 10:00:01 myhost kernel: '; try --prefix '(?<time>Dec \\d+ \\d+:\\d+:\\d+) "
       "myhost kernel: '\n",
       "1: Dec 22 10:00:01 MessageType_DeepSleepEnter\n"},
      {"it's\x01 \xe9(1)\t| DLM,DEEPSLEEP IN\n",
       "no boot-ROM line recognised, but 1 line holds boot-ROM text after a prefix such as "
       "'it\\'s\\x01 \\xe9(1)\\t| '; try --prefix 'it\\x27s\\x01 \\xe9\\(\\d+\\)\\x09\\| '\n",
       // The time text is shown, not obeyed: its control and its broken byte as escapes.
       "1: it's\\x01 \\xe9(1)\\x09| MessageType_DeepSleepEnter\n"},
      {std::string(10, 'x') + "\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 10; ++i)
               lines += "[cpu" + std::to_string(i) + "] DLM,DEEPSLEEP IN\n";
             return lines;
           }(),
       "no boot-ROM line recognised, but at least 4 lines hold boot-ROM text after a prefix "
       "such as '[cpu0] '; try --prefix '\\[cpu\\d+\\] '\n",
       "2: [cpu0] MessageType_DeepSleepEnter\n"},
      {kernelLines + "DLM,DEEPSLEEP OUT\n", "", ""},
      {"[2026-12-22 10:00:01.250] DLM,nothing the boot ROM writes\n"
       "[2026-12-22 10:00:01.500] DLM,nor this\n",
       "", ""},
      {"NEXT, please\nDLM,unknown\n" + std::string(200, '.') + " DLM,DEEPSLEEP IN\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.capture));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-"}, {"--count", "-"}, {"--report", "-"}}) {
      const ToolRun r = run(args, c.capture);
      if (!c.hint.empty()) {
        EXPECT_EQ(r.status, 1) << args[0] << r.err;
      }
      EXPECT_EQ(r.err, c.hint.empty() ? "" : "bootrom-classify: (standard input): " + c.hint)
          << args[0];
    }
    if (c.hint.empty()) continue;
    const ToolRun again = run({"--prefix", suggestedPrefix(c.hint), "-"}, c.capture);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.substr(0, again.out.find('\n') + 1), c.firstRecord);
  }
  // Each input on its own: the one with records gets no hint.
  const std::string a = file("a.log", kernelLines + "DLM,DEEPSLEEP OUT\n");
  const std::string b = file("b.log", kernelLines);
  const ToolRun both = run({a, b});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err.find("bootrom-classify: " + b + ": no boot-ROM line recognised, but 2 lines"),
            0u)
      << both.err;
  EXPECT_EQ(both.err.find(a), std::string::npos) << both.err;
}

TEST_F(ClassifyTool, StandardInputIsNamedAsSuch) {
  const std::string a = file("a.log", "DLM,DEEPSLEEP IN\n");
  EXPECT_EQ(
      run({"-", a}, "DLM,DEEPSLEEP OUT\n").out,
      "(standard input):1: MessageType_DeepSleepLeave\n" + a + ":1: MessageType_DeepSleepEnter\n");
}

TEST_F(ClassifyTool, AnOverlongLineIsReportedAndTheRestClassified) {
  const std::string text =
      "DLM,DEEPSLEEP IN\nDLM,[a] " + std::string(5000, 'x') + "\nDLM,DEEPSLEEP OUT\n";
  for (const char* jobs : {"1", "3"}) {
    const ToolRun r = run({"--max-line", "4K", "--jobs", jobs, "-c", "-"}, text);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err,
                HasSubstr("(standard input):2: line longer than 4 KiB (--max-line), skipped"));
    EXPECT_THAT(r.out, HasSubstr("records 2\nlines 3\n"));
  }
}

std::string gzip(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A gzip file is known by its content and read as if uncompressed; one cut short or
// damaged is named, with the records read before kept.
TEST_F(ClassifyTool, ReadsGzipCompressedCaptures) {
  const std::string plain = run({"-"}, kExample).out;
  const std::string packed = gzip(kExample);
  EXPECT_EQ(run({file("capture.log", packed)}).out, plain);
  EXPECT_EQ(run({"-"}, packed).out, plain);
  EXPECT_EQ(run({"-"}, packed + gzip("DLM,DEEPSLEEP IN\n")).out,
            plain + "26: MessageType_DeepSleepEnter\n");  // members one after another

  const std::string cut = file("cut.gz", packed.substr(0, packed.size() * 2 / 3));
  const ToolRun truncated = run({cut});
  EXPECT_EQ(truncated.status, 2);
  EXPECT_THAT(truncated.err, HasSubstr("cannot read '" + cut + "': compressed data cut off"));
  EXPECT_FALSE(truncated.out.empty());
  EXPECT_EQ(
      plain.rfind(truncated.out.substr(0, truncated.out.rfind('\n', truncated.out.size() - 2) + 1),
                  0),
      0u);

  std::string broken = packed;
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x55);
  const ToolRun damaged = run({file("damaged.gz", broken)});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_THAT(damaged.err, HasSubstr("damaged.gz': "));
}

TEST_F(ClassifyTool, RecursiveReadsEveryRegularFileInNameOrder) {
  const std::string root = ::testing::TempDir() + "bootrom_classify_tree";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/b");
  std::ofstream(root + "/b/x.log") << "DLM,DEEPSLEEP OUT\n";
  std::ofstream(root + "/a.log", std::ios::binary) << gzip("DLM,DEEPSLEEP IN\n");
  const ToolRun r = run({"-r", root});
  std::filesystem::remove_all(root);
  EXPECT_EQ(r.status, 0);
  // Named as the folder walk makes the names (with the platform's separator).
  const std::filesystem::path tree(root);
  EXPECT_EQ(r.out, (tree / "a.log").string() + ":1: MessageType_DeepSleepEnter\n" +
                       (tree / "b" / "x.log").string() + ":1: MessageType_DeepSleepLeave\n");
}

// The sample captures, each as a terminal or capture program writes it, give the records
// written beside them; every stamped one gives the records of the unstamped capture.
TEST_F(ClassifyTool, SampleCapturesGiveTheirExpectedRecords) {
  const std::filesystem::path folder = EXAMPLES_DIR "/captures";
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto withoutTimes = [](const std::string& records) {
    std::string out;
    std::istringstream lines(records);
    for (std::string line; std::getline(lines, line);) {
      out += line.substr(line.find("MessageType_")) + "\n";
    }
    return out;
  };
  const std::string plain = withoutTimes(read(folder / "crlf-redrawn-progress.log.expected"));
  ASSERT_FALSE(plain.empty());
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path& expected = entry.path();
    if (expected.extension() != ".expected") continue;
    ++samples;
    const std::filesystem::path capture = expected.parent_path() / expected.stem();
    const ToolRun r = run({capture.string()});
    EXPECT_EQ(r.status, 0) << capture << r.err;
    EXPECT_EQ(r.out, read(expected)) << capture;
    EXPECT_EQ(withoutTimes(r.out), plain) << capture;
  }
  EXPECT_GE(samples, 9);
}

std::string readSample(const std::string& name) {
  std::ifstream in(EXAMPLES_DIR "/captures/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "text" as UTF-16LE with a byte-order mark (ASCII text only).
std::string utf16le(const std::string& text) {
  std::string out = "\xff\xfe";
  for (const char c : text) out += std::string{c, '\0'};
  return out;
}

// Captures recorded from a terminal or saved by Windows tools give the records written
// beside them (NAME.records: the clean log's), read as a file, from standard input and
// gzip-compressed; --lines exact takes their bytes as they are and finds none of those.
TEST_F(ClassifyTool, TerminalAndWindowsCapturesGiveTheCleanLogsRecords) {
  for (const std::string name :
       {"tio-typescript", "windows-utf16le", "windows-utf8-mark", "backspace-corrected"}) {
    SCOPED_TRACE(name);
    const std::string capture = readSample(name + ".log");
    const std::string records = readSample(name + ".records");
    const ToolRun fromFile = run({EXAMPLES_DIR "/captures/" + name + ".log"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, records);
    EXPECT_EQ(run({"-"}, capture).out, records);
    EXPECT_EQ(run({file("capture.gz", gzip(capture))}).out, records);
    EXPECT_NE(run({"--lines", "exact", "-"}, capture).out, records);
  }
  EXPECT_EQ(run({"--lines", "exact", "-"}, readSample("windows-utf16le.log")).status, 1);
  EXPECT_EQ(run({"--lines", "exact", "-"}, readSample("tio-typescript.log")).status, 1);
}

// A broken UTF-16 sequence is reported with the input's name and its byte position; it
// becomes U+FFFD and the rest is still classified; the exit status says there was trouble.
TEST_F(ClassifyTool, BrokenUtf16IsReportedAndTheRestClassified) {
  std::string text = utf16le("DLM,DEEPSLEEP IN\r\nDLM,[a.bin] ");
  const std::size_t brokenAt = text.size();
  text += std::string("\x3d\xd8", 2) + utf16le(" OK\r\nDLM,DEEPSLEEP OUT\r\n").substr(2) + "!";
  const std::string path = file("broken.log", text);
  const ToolRun r = run({"--format", "jsonl", path});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("'" + path + "': broken text at byte " + std::to_string(brokenAt) +
                               ": high surrogate without its low half"));
  EXPECT_THAT(r.err, HasSubstr("odd byte at the end of the input"));
  EXPECT_THAT(r.out, HasSubstr("MessageType_DeepSleepEnter"));
  EXPECT_THAT(r.out, HasSubstr("\"submatches\":[\"a.bin\",\"\xef\xbf\xbd OK\"]"));
  EXPECT_THAT(r.out, HasSubstr("MessageType_DeepSleepLeave"));
}

}  // namespace
}  // namespace bootrom_classify
