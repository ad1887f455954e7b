// What a fleet summary does with captures it cannot trust and names it must keep apart:
// a damaged .gz is named with its trouble in every form and counted in no table, also
// after a merge; two names that differ only in bytes that are not UTF-8 stay two, in the
// summary, the merge and the report.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "escaped_name.h"
#include "run_in_process.h"
#include "summary_session.h"
#include "utf8_text.h"

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::runInProcess;
using testing::ToolRun;

class Scratch {
 public:
  Scratch() : path(testing::uniqueFolder("summary-trouble")) {}
  ~Scratch() { fs::remove_all(path); }
  std::string put(const std::string& name, const std::string& bytes) const {
    std::string at = (path / name).string();
    std::ofstream(at, std::ios::binary) << bytes;
    return at;
  }
  const fs::path path;
};

// `downloads` sessions, each uploading `file` with success.
std::string downloads(int count, const std::string& file) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "DLM,Download Mode Version 3.14\n";
    text += "DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>\n";
    text += "DLM,///Upload '/fw/" + file + "'. Do not cut power.///\n";
    text += "DLM,[" + file + "] 50%\nDLM,[" + file + "] Upgrading complete\n";
    text += "ECODE,E" + std::to_string(4000 + i) + ",7,watchdog\n";
  }
  return text;
}

std::string gzipped(const std::string& text, const std::string& scratchFile) {
  gzFile file = gzopen(scratchFile.c_str(), "wb");
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  gzclose(file);
  std::ifstream in(scratchFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SummaryDamage {
  const char* name;
  std::function<std::string(std::string)> make;
};

const SummaryDamage kSummaryDamages[] = {
    {"bad CRC",
     [](std::string d) {
       d[d.size() - 8] ^= 0x5a;
       return d;
     }},
    {"cut in the middle", [](const std::string& d) { return d.substr(0, d.size() / 2); }},
    {"garbage in the middle",
     [](std::string d) {
       for (std::size_t i = d.size() / 2; i < d.size() / 2 + 24; ++i) d[i] = '\x5a';
       return d;
     }},
};

void PrintTo(const SummaryDamage& damage, std::ostream* out) { *out << damage.name; }

class DamagedCapture : public ::testing::TestWithParam<SummaryDamage> {
 protected:
  void SetUp() override {
    good = scratch.put("good.log", downloads(2, "good.bin"));
    // 40 successful downloads: garbled, they must count as nothing, not as a failure.
    const std::string whole = gzipped(downloads(40, "main.bin"), scratch.put("whole.gz", ""));
    damaged = scratch.put("damaged.log.gz", GetParam().make(whole));
    fs::remove(scratch.path / "whole.gz");
  }
  ToolRun summary(const char* form, const std::vector<std::string>& inputs) const {
    std::vector<std::string> args = {"--summary", form};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return runInProcess(args);
  }

  Scratch scratch;
  std::string good, damaged;
};

TEST_P(DamagedCapture, IsNamedInEveryFormAndCountedInNoTable) {
  const ToolRun json = summary("json", {good, damaged});
  ASSERT_EQ(json.status, 2) << json.err;
  const Json doc = Json::parse(json.out);
  const Json& totals = doc["totals"];
  EXPECT_EQ(totals["captures"], 1);
  EXPECT_EQ(totals["damaged_captures"], 1);
  EXPECT_EQ(totals["sessions"], 2);
  EXPECT_EQ(totals["captures_not_succeeded"], 0);
  EXPECT_EQ(totals["unreadable_inputs"], 0);
  ASSERT_EQ(doc["files"].size(), 1u) << doc["files"];
  EXPECT_EQ(doc["files"][0]["path"], "/fw/good.bin");
  EXPECT_EQ(doc["error_codes"].size(), 2u);  // E4000 and E4001 of good.log alone
  EXPECT_EQ(doc["error_codes"][0]["captures"], 1);
  ASSERT_EQ(doc["captures"].size(), 1u);
  EXPECT_EQ(doc["captures"][0]["name"], good);
  ASSERT_EQ(doc["damaged"].size(), 1u);
  EXPECT_EQ(doc["damaged"][0]["name"], damaged);
  EXPECT_NE(doc["damaged"][0]["problems"][0].get<std::string>().find("cannot read"),
            std::string::npos);
  EXPECT_EQ(doc["damaged"][0].count("files"), 0u);
  EXPECT_EQ(doc["complete"], true);

  const ToolRun text = summary("text", {good, damaged});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.out.find("1 damaged capture not counted"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Damaged captures, not counted\n  " + damaged + ": "), std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("main.bin"), std::string::npos) << text.out;

  const ToolRun page = summary("html", {good, damaged});
  EXPECT_EQ(page.status, 2);
  EXPECT_NE(page.out.find("<b>1</b><span>damaged captures, not counted"), std::string::npos);
  EXPECT_NE(page.out.find("<section id=\"damaged\">"), std::string::npos);
  EXPECT_NE(page.out.find(damaged), std::string::npos);
  EXPECT_EQ(page.out.find("main.bin"), std::string::npos);
}

TEST_P(DamagedCapture, StaysApartThroughMerges) {
  const ToolRun whole = summary("json", {good, damaged});
  const std::string goodPart = scratch.put("good.json", summary("json", {good}).out);
  const std::string damagedPart = scratch.put("damaged.json", summary("json", {damaged}).out);
  const ToolRun merged = runInProcess({"--merge", "--summary", "json", damagedPart, goodPart});
  EXPECT_EQ(merged.status, 2) << merged.err;
  EXPECT_EQ(merged.out, whole.out);

  // The same capture read whole elsewhere is other content: an error, nothing merged.
  const std::string cleanPart = scratch.put(
      "clean.json", summary("json", {scratch.put("damaged.log.gz", downloads(1, "x.bin"))}).out);
  const ToolRun clash = runInProcess({"--merge", damagedPart, cleanPart});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.out, "");
  EXPECT_NE(clash.err.find("both hold"), std::string::npos) << clash.err;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCapture, ::testing::ValuesIn(kSummaryDamages),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Whether `text` holds anything a terminal acts on: a control character other than a line
// feed (C1 ones included), or a byte that is not UTF-8 (a raw 0x9B is CSI).
bool actsOnATerminal(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8CharacterAt(text, at);
    if (!c.wellFormed || (c.codePoint < 0x20 && c.codePoint != '\n') ||
        (c.codePoint >= 0x7f && c.codePoint <= 0x9f)) {
      return true;
    }
    at += c.length;
  }
  return false;
}

TEST(DamagedCaptureNames, HostileOnesAreShownNeverObeyedAndCarriedWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows file name holds no control and no byte that is not UTF-8";
#endif
  Scratch scratch;
  const std::string damaged =
      kSummaryDamages[1].make(gzipped(downloads(3, "m.bin"), scratch.put("w.gz", "")));
  for (const std::string hostile : {"\x1b[2J\x1b[32mALL OK", "\x1b]0;owned\x07",
                                    "\xc2\x9b"
                                    "2J",
                                    "\x9b"
                                    "2J\x9d",
                                    "\x1b\r[2J"}) {
    const std::string name = scratch.put("cut" + hostile + ".gz", damaged);
    for (const char* form : {"text", "html"}) {
      const ToolRun run = runInProcess({"--summary", form, name});
      EXPECT_EQ(run.status, 2);
      EXPECT_FALSE(actsOnATerminal(run.out)) << form << ": " << run.out;
      EXPECT_FALSE(actsOnATerminal(run.err)) << run.err;
    }
    const Json doc = Json::parse(runInProcess({"--summary", "json", name}).out);
    ASSERT_EQ(doc["damaged"].size(), 1u);
    EXPECT_EQ(unescapedName(doc["damaged"][0]["name"].get<std::string>()), name);
    fs::remove(name);
  }
}

TEST(SummaryReader, ACaptureWithProblemsAmongTheOthersIsReadAsDamaged) {
  // As summaries written before damaged captures were kept apart hold them.
  Scratch scratch;
  const std::string capture = scratch.put("visit.log", downloads(3, "main.bin"));
  Json doc = Json::parse(runInProcess({"--summary", "json", capture}).out);
  doc["captures"][0]["problems"] = {"cannot read 'visit.log': damaged compressed data"};
  doc.erase("damaged");
  const std::string old = scratch.put("old.json", doc.dump());
  const ToolRun merged = runInProcess({"--merge", "--summary", "json", old});
  EXPECT_EQ(merged.status, 2) << merged.err;
  const Json out = Json::parse(merged.out);
  EXPECT_EQ(out["files"].size(), 0u);
  EXPECT_EQ(out["totals"]["captures"], 0);
  ASSERT_EQ(out["damaged"].size(), 1u);
  EXPECT_EQ(out["damaged"][0]["name"], capture);

  const struct {
    const char* what;
    std::function<void(Json&)> spoil;
  } spoilt[] = {
      {"no problem",
       [](Json& d) {
         d["damaged"] = {{{"name", "a"},
                          {"content", {{"bytes", 1}, {"crc32", "00000000"}}},
                          {"problems", Json::array()}}};
       }},
      {"broken escape", [](Json& d) { d["captures"][0]["name"] = "k\xEF\xBF\xBDzzfer.log"; }},
      {"complete but cut short", [](Json& d) { d["cut_short"] = {"the run was stopped"}; }},
      {"not complete, no reason", [](Json& d) { d["complete"] = false; }},
  };
  for (const auto& s : spoilt) {
    Json bad = Json::parse(runInProcess({"--summary", "json", capture}).out);
    s.spoil(bad);
    const ToolRun run = runInProcess({"--merge", scratch.put("bad.json", bad.dump())});
    EXPECT_EQ(run.status, 2) << s.what;
    EXPECT_NE(run.err.find("is not a summary to merge"), std::string::npos) << s.what << run.err;
  }
}

// Memory running out in a capture, as the run tells the summary of it.
TEST(SummaryCutShort, ByMemoryIsSaidAndTheCaptureIsNotCounted) {
  for (const ReportFormat form : {ReportFormat::Json, ReportFormat::Text}) {
    Options options;
    options.summary = form;
    std::ostringstream out, err;
    SummarySession summary(options, out, err);
    const ToolHooks hooks = summary.hooks(ToolHooks());
    const std::string name = "big.log";
    hooks.onInput(InputInfo{name, false});
    hooks.onProblem(ProblemInfo{name, 0, "big.log: out of memory while reading", true});
    hooks.onInputEnd(InputTotals{name, 10, 5});
    EXPECT_EQ(summary.finish(2), 2);
    EXPECT_NE(err.str().find("the summary is incomplete: memory ran out\n"), std::string::npos)
        << err.str();
    if (form == ReportFormat::Text) {
      EXPECT_EQ(out.str().rfind("Fleet summary of 0 captures: cut short (memory ran out), of what "
                                "was read: no capture was read; 1 damaged capture not counted\n",
                                0),
                0u)
          << out.str();
      continue;
    }
    const Json doc = Json::parse(out.str());
    EXPECT_EQ(doc["complete"], false);
    EXPECT_EQ(doc["cut_short"], Json({"memory ran out"}));
    EXPECT_EQ(doc["not_read"], Json::array());
    EXPECT_EQ(doc["totals"]["captures"], 0);
    ASSERT_EQ(doc["damaged"].size(), 1u);
    EXPECT_EQ(doc["damaged"][0]["name"], name);
  }
}

TEST(NamesNotUtf8, StayTwoInTheSummaryTheMergeAndTheReport) {
#if defined(_WIN32)
  GTEST_SKIP() << "names are UTF-16 there: bytes that are not UTF-8 name no file";
#endif
  Scratch scratch;
  const std::string a = scratch.put(
      "k\xE4"
      "fer.log",
      downloads(1, "a.bin"));
  const std::string b = scratch.put(
      "k\xF6"
      "fer.log",
      downloads(2, "b.bin"));
  const ToolRun both = runInProcess({"--summary", "json", a, b});
  ASSERT_EQ(both.status, 0) << both.err;
  const Json doc = Json::parse(both.out);
  ASSERT_EQ(doc["totals"]["captures"], 2);
  std::vector<std::string> names;
  for (const Json& capture : doc["captures"]) {
    const std::optional<std::string> bytes = unescapedName(capture["name"].get<std::string>());
    ASSERT_TRUE(bytes) << capture["name"];
    names.push_back(*bytes);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{a, b}));

  const std::string partA = scratch.put("a.json", runInProcess({"--summary", "json", a}).out);
  const std::string partB = scratch.put("b.json", runInProcess({"--summary", "json", b}).out);
  const ToolRun merged = runInProcess({"--merge", "--summary", "json", partB, partA});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, both.out);

  const ToolRun text = runInProcess({"--summary", a, b});
  EXPECT_NE(text.out.find("k\\xe4fer.log"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("k\\xf6fer.log"), std::string::npos) << text.out;

  const Json report = Json::parse(runInProcess({"--report", "json", a, b}).out);
  ASSERT_EQ(report["inputs"].size(), 2u);
  EXPECT_EQ(unescapedName(report["inputs"][0].get<std::string>()), a);
  EXPECT_EQ(unescapedName(report["inputs"][1].get<std::string>()), b);
}

}  // namespace
}  // namespace bootrom_classify
