// The fleet summary's files by day and its comparison with a baseline period, in every
// form (text, JSON, CSV), merged exactly; the CSV cell that no spreadsheet runs; and the
// command lines that ask for a table or a period that cannot be given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "baseline.h"
#include "fleet_summary.h"
#include "run_in_process.h"
#include "scratch_folder.h"
#include "summary_csv.h"

namespace bootrom_classify {
namespace {

using testing::ScratchFolder;

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;
using ::testing::HasSubstr;
using testing::runInProcess;
using testing::ToolRun;

// A session on `day` that uploads main.bin (ok) and ui.bin (failed when `uiFails`, E4411
// before its failure: a code after it would open the next session). A second session on
// the day `late` says fails ui.bin the same way.
std::string visit(const std::string& day, bool uiFails, const std::string& late = "") {
  std::string out;
  int second = 0;
  const auto line = [&](const std::string& when, const std::string& text) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%sT10:%02d:%02d.000Z ", when.c_str(), second / 60,
                  second % 60);
    ++second;
    out += stamp + text + "\n";
  };
  line(day, "DLM,Download Mode Version 3.14");
  line(day, "DLM,///Upload '/fw/main.bin'. Do not cut power.///");
  line(day, "DLM,[main.bin] Upgrading complete");
  line(day, "DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
  if (uiFails) {
    line(day, "ECODE,E4411,2,flash write");
    line(day, "DLM,[/fw/ui.bin /Upload] NG!");
  } else {
    line(day, "DLM,[ui.bin] Upgrading complete");
  }
  if (!late.empty()) {
    line(late, "DLM,Download Mode Version 3.14");
    line(late, "DLM,///Upload '/fw/ui.bin'. Do not cut power.///");
    line(late, "ECODE,E4411,2,flash write");
    line(late, "DLM,[/fw/ui.bin /Upload] NG!");
  }
  return out;
}

struct Fleet {
  ScratchFolder folder{"summary-days"};
  std::vector<std::string> files = {
      folder.file("a.log", visit("2026-12-21", false)),
      folder.file("b.log", visit("2026-12-21", true)),
      folder.file("c.log", visit("2026-12-22", true, "2026-12-23")),
      folder.file("d.log", visit("2026-12-22", false)),
      // No date: in no day.
      folder.file("e.log",
                  "DLM,Download Mode Version 3.14\nDLM,///Upload '/fw/ui.bin'. Do not cut "
                  "power.///\nDLM,[/fw/ui.bin /Upload] NG!\n")};

  ToolRun summary(std::vector<std::string> args) const {
    args.insert(args.begin(), "--summary");
    args.insert(args.end(), files.begin(), files.end());
    return runInProcess(args);
  }
};

TEST(FilesByDay, EachFormCountsTheUploadsOfTheDayTheirSessionBegan) {
  const Fleet fleet;
  const OrderedJson json = OrderedJson::parse(fleet.summary({"json"}).out);
  const OrderedJson expected = OrderedJson::parse(R"([
    {"day": "2026-12-21", "path": "/fw/main.bin", "uploads": 2, "failed": 0, "failure_rate": 0.0},
    {"day": "2026-12-21", "path": "/fw/ui.bin", "uploads": 2, "failed": 1, "failure_rate": 0.5},
    {"day": "2026-12-22", "path": "/fw/main.bin", "uploads": 2, "failed": 0, "failure_rate": 0.0},
    {"day": "2026-12-22", "path": "/fw/ui.bin", "uploads": 2, "failed": 1, "failure_rate": 0.5},
    {"day": "2026-12-23", "path": "/fw/ui.bin", "uploads": 1, "failed": 1, "failure_rate": 1.0}])");
  EXPECT_EQ(json["files_by_day"], expected);
  for (const OrderedJson& capture : json["captures"]) {
    SCOPED_TRACE(capture["name"].get<std::string>());
    if (capture["first_time"].is_null()) {
      EXPECT_TRUE(capture["first_epoch"].is_null());
      EXPECT_TRUE(capture["files_by_day"].empty());
    } else {
      EXPECT_GE(capture["first_epoch"].get<double>(), 1797811200.0);  // 2026-12-21
      EXPECT_LT(capture["last_epoch"].get<double>(), 1798070400.0);   // 2026-12-24
    }
  }

  const ToolRun text = fleet.summary({"text"});
  EXPECT_THAT(text.out, HasSubstr("Firmware files by day\n"));
  EXPECT_THAT(text.out,
              ::testing::ContainsRegex("2026-12-23  /fw/ui.bin +1 +1 +100.0 %  too few to compare "
                                       "\\(under 20 uploads\\)\n"));

  const ToolRun csv = fleet.summary({"csv", "--table", "files-by-day"});
  EXPECT_EQ(csv.status, 3) << csv.err;  // as the summary's: a download failed
  EXPECT_EQ(csv.out,
            "day,path,uploads,failed,failure_rate\r\n"
            "\"2026-12-21\",\"/fw/main.bin\",2,0,0.0\r\n"
            "\"2026-12-21\",\"/fw/ui.bin\",2,1,0.5\r\n"
            "\"2026-12-22\",\"/fw/main.bin\",2,0,0.0\r\n"
            "\"2026-12-22\",\"/fw/ui.bin\",2,1,0.5\r\n"
            "\"2026-12-23\",\"/fw/ui.bin\",1,1,1.0\r\n");
  const ToolRun captures = fleet.summary({"csv", "--table", "captures"});
  // The capture without a dated session: no time, no epoch (its folder as the system writes it).
  EXPECT_THAT(captures.out, HasSubstr("e.log\",1,1,\"failed\",\"\",,\"\",\r\n"));
}

// The day tables and epochs merge as the rest does: the merge of the summaries of two
// halves is the summary of the whole, byte for byte.
TEST(FilesByDay, MergingHalvesIsTheSummaryOfTheWhole) {
  const Fleet fleet;
  const auto half = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> args = {"--summary", "json"};
    args.insert(args.end(), fleet.files.begin() + static_cast<std::ptrdiff_t>(from),
                fleet.files.begin() + static_cast<std::ptrdiff_t>(to));
    return fleet.folder.file("half-" + std::to_string(from) + ".json", runInProcess(args).out);
  };
  const std::string first = half(0, 2), second = half(2, fleet.files.size());
  for (const char* form : {"json", "text"}) {
    SCOPED_TRACE(form);
    const ToolRun whole = fleet.summary({form, "--baseline", "2026-12-21..2026-12-21"});
    const ToolRun merged = runInProcess(
        {"--merge", "--summary", form, "--baseline", "2026-12-21..2026-12-21", second, first});
    EXPECT_EQ(merged.out, whole.out) << merged.err;
  }
}

TEST(Baseline, SetsTheOtherDaysBesideTheBaselineBiggestRiseFirst) {
  const Fleet fleet;
  const OrderedJson json =
      OrderedJson::parse(fleet.summary({"json", "--baseline", "2026-12-22..2026-12-22"}).out);
  const OrderedJson& baseline = json["baseline"];
  EXPECT_EQ(baseline["period"], "2026-12-22..2026-12-22");
  EXPECT_TRUE(baseline["chosen"].is_null());
  // The other days: the 21st and the 23rd.
  EXPECT_EQ(baseline["files"], OrderedJson::parse(R"([
    {"path": "/fw/ui.bin", "baseline": {"failed": 1, "uploads": 2, "failure_rate": 0.5},
     "chosen": {"failed": 2, "uploads": 3, "failure_rate": 0.6667}, "change": 0.16666666666666666},
    {"path": "/fw/main.bin", "baseline": {"failed": 0, "uploads": 2, "failure_rate": 0.0},
     "chosen": {"failed": 0, "uploads": 2, "failure_rate": 0.0}, "change": 0.0}])"));
  // Sessions of each side: the 22nd has two; the 21st two and the 23rd one.
  EXPECT_EQ(baseline["error_codes"], OrderedJson::parse(R"([
    {"code": "4411", "baseline": {"sessions_with_code": 1, "sessions": 2, "rate": 0.5},
     "chosen": {"sessions_with_code": 2, "sessions": 3, "rate": 0.6667},
     "change": 0.16666666666666666}])"));
  const ToolRun text = fleet.summary({"text", "--baseline", "2026-12-22..2026-12-22"});
  EXPECT_THAT(text.out, HasSubstr("Firmware files, failed uploads: the other days against the "
                                  "baseline 2026-12-22..2026-12-22, biggest rise first\n"));
  EXPECT_THAT(text.out, ::testing::ContainsRegex(
                            "/fw/ui.bin +1 of 2 \\(50.0 %\\) +2 of 3 \\(66.7 %\\) +\\+16.7 points  "
                            "too few to compare \\(under 20 uploads\\)"));
  const ToolRun csv =
      fleet.summary({"csv", "--table", "baseline-codes", "--baseline", "2026-12-22..2026-12-22"});
  EXPECT_EQ(csv.out,
            "code,baseline_sessions_with_code,baseline_sessions,baseline_rate,"
            "chosen_sessions_with_code,chosen_sessions,chosen_rate,change\r\n"
            "\"4411\",1,2,0.5,2,3,0.6667,0.16666666666666666\r\n");
}

// With a chosen period (--since/--until), only its days are set beside the baseline; a row
// that one side has no uploads for has no change and comes last, more chosen uploads first.
TEST(Baseline, AChosenPeriodAndRowsWithoutARate) {
  FleetSummary fleet;
  CaptureSummary capture;
  capture.name = "a.log";
  capture.verdicts = {Verdict::Failed, Verdict::Failed, Verdict::Failed, Verdict::Failed};
  // A day no calendar has, as a summary from elsewhere may hold one: in neither period.
  capture.days = {{"2026-12-01", {1, 0}},
                  {"2026-12-10", {1, 0}},
                  {"2026-12-20", {1, 0}},
                  {"2026-02-30", {1, 0}}};
  capture.byDay.files = {
      {{"2026-02-30", "steady.bin"}, {10, 10}}, {{"2026-12-01", "old.bin"}, {4, 1}},
      {{"2026-12-01", "steady.bin"}, {10, 1}},  {{"2026-12-10", "steady.bin"}, {10, 9}},
      {{"2026-12-10", "new.bin"}, {5, 5}},      {{"2026-12-20", "steady.bin"}, {10, 0}},
      {{"2026-12-20", "worse.bin"}, {2, 2}}};
  fleet.add(std::move(capture));
  const Baseline compared = compareWithBaseline(fleet, parsePeriod("2026-12-01..2026-12-05"),
                                                parsePeriod("2026-12-15..2026-12-31"));
  std::vector<std::string> order;
  for (const BaselineRow& row : compared.files) order.push_back(row.key);
  // The 10th is in neither: new.bin is not there, steady.bin's 9 failures not counted.
  EXPECT_EQ(order, (std::vector<std::string>{"steady.bin", "worse.bin", "old.bin"}));
  EXPECT_DOUBLE_EQ(*rateChange(compared.files[0]), -0.1);
  EXPECT_EQ(compared.files[0].chosen.whole, 10u);
  EXPECT_FALSE(rateChange(compared.files[1]));
  EXPECT_FALSE(rateChange(compared.files[2]));
  EXPECT_THROW(
      compareWithBaseline(fleet, parsePeriod("2026-12-01T06:00..2026-12-05"), std::nullopt),
      PeriodError);
}

// A summary of a period (--since/--until) sets the period's days beside the baseline, not
// the other days: the 23rd is outside the period, the 21st on both sides.
TEST(Baseline, ASummaryOfAPeriodComparesThatPeriod) {
  const Fleet fleet;
  const ToolRun run = fleet.summary({"json", "--since", "2026-12-21", "--until", "2026-12-22",
                                     "--baseline", "2026-12-21..2026-12-21"});
  ASSERT_EQ(run.status, 3) << run.err;
  const OrderedJson json = OrderedJson::parse(run.out);
  EXPECT_EQ(json["baseline"]["chosen"], "2026-12-21..2026-12-22");
  const OrderedJson expected = OrderedJson::parse(R"({"path": "/fw/ui.bin",
      "baseline": {"failed": 1, "uploads": 2, "failure_rate": 0.5},
      "chosen": {"failed": 2, "uploads": 4, "failure_rate": 0.5}, "change": 0.0})");
  EXPECT_EQ(json["baseline"]["files"][1], expected) << json["baseline"].dump();
  EXPECT_EQ(json["period"]["sessions_outside"], 1);

  const ToolRun text =
      fleet.summary({"text", "--until", "2026-12-22", "--baseline", "2026-12-21..2026-12-21"});
  EXPECT_THAT(text.out, HasSubstr("..2026-12-22 against the baseline 2026-12-21..2026-12-21"));
}

TEST(CsvText, IsQuotedShownSafeAndNeverAFormula) {
  const std::pair<std::string, std::string> cases[] = {
      {"/fw/main.bin", "\"/fw/main.bin\""},
      {"", "\"\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=1+1", "\"'=1+1\""},
      {"+SUM(A1)", "\"'+SUM(A1)\""},
      {"-2", "\"'-2\""},
      {"@cmd", "\"'@cmd\""},
      {"a=b", "\"a=b\""},
      {"line\nbreak", "\"line\\x0abreak\""},
      {"\tlead", "\"\\x09lead\""},  // shown as an escape, so no longer a tab at the start
      {"\x1b[2J", "\"\\x1b[2J\""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(csvText(text), cell) << text;
}

TEST(SummaryTables, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--summary", "csv", "x.log"}, "--summary csv writes one table: give --table NAME"},
      {{"--summary", "csv", "--table", "day", "x.log"}, "--table: 'day' is not files, "},
      {{"--summary", "json", "--table", "days", "x.log"}, "--table chooses the table"},
      {{"--table", "days", "x.log"}, "--table chooses the table"},
      {{"--summary", "csv", "--table", "baseline-files", "x.log"}, "give --baseline FROM..TO"},
      {{"--baseline", "2026-12-01..2026-12-07", "x.log"}, "give --summary too"},
      {{"--summary", "--baseline", "2026-12-01", "x.log"},
       "'2026-12-01' is not a period (FROM..TO"},
      {{"--summary", "--baseline", "2026-12-07..2026-12-01", "x.log"}, "ends before it begins"},
      {{"--summary", "--baseline", "2026-12-01..2026-02-30", "x.log"},
       "'2026-02-30' is not a UTC time (no such day)"},
      {{"--summary", "--baseline", "2026-12-01T08:00..2026-12-07", "x.log"}, "is not whole days"},
      {{"--summary", "--baseline", "\x1b]0;owned\x07..2026-12-07", "x.log"}, "is not a UTC time"},
      {{"--report", "csv", "x.log"}, "--report: 'csv' is not text, json, html or junit"},
  };
  for (const auto& [args, says] : cases) {
    const ToolRun run = runInProcess(args);
    EXPECT_EQ(run.status, 2) << says;
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(says));
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace bootrom_classify
