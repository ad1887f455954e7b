// A summary to merge is input from elsewhere: --merge refuses one that breaks a rule of
// its format (naming the file, the place and the rule, exit 2, nothing written), keeps the
// counts of what it merges within 64 bits, and shows every text a summary carries in every
// form without letting it act on a terminal or a page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "escaped_name.h"
#include "hostile_strings.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "scratch_folder.h"
#include "summary_csv.h"
#include "summary_html.h"
#include "summary_text.h"

namespace bootrom_classify {
namespace {

using testing::ScratchFolder;

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;
using testing::firstActiveByte;
using ::testing::HasSubstr;
using testing::runInProcess;
using testing::ToolRun;

// One failed session with every table filled: two files (one retried to success, timed;
// one failed), an error code and a day.
constexpr const char* kFailedSession =
    "[2026-12-22 10:00:00.000] DLM,Download Mode Version 3.14\n"
    "[2026-12-22 10:00:01.000] DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>\n"
    "[2026-12-22 10:00:02.000] DLM,///Upload '/fw/main.bin'. Do not cut power.///\n"
    "[2026-12-22 10:00:03.000] DLM,[main.bin] 50%\n"
    "[2026-12-22 10:00:04.000] DLM,[main.bin] Upgrading complete\n"
    "[2026-12-22 10:00:05.000] DLM,///Upload '/fw/ui.bin'. Do not cut power.///\n"
    "[2026-12-22 10:00:06.000] DLM,[/fw/ui.bin /Upload] NG!\n"
    "[2026-12-22 10:00:07.000] ECODE,E1203,7,watchdog\n";

OrderedJson summaryOfTheCapture(const ScratchFolder& folder) {
  const ToolRun run = runInProcess({"--summary", "json", folder.file("visit.log", kFailedSession)});
  EXPECT_EQ(run.status, 3) << run.err;
  return OrderedJson::parse(run.out);
}

std::string text(const OrderedJson& summary) {
  return summary.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

// A summary that breaks one rule, and what the message must say of it.
struct Broken {
  const char* says;
  std::function<std::string(OrderedJson)> make;
};

// Changes the first capture, then writes the document.
std::function<std::string(OrderedJson)> inCapture(const std::function<void(OrderedJson&)>& change) {
  return [change](OrderedJson summary) {
    change(summary["captures"][0]);
    return text(summary);
  };
}

// The document's text with its first `from` made `to`.
std::function<std::string(OrderedJson)> replaced(const std::string& from, const std::string& to) {
  return [from, to](const OrderedJson& summary) {
    std::string out = text(summary);
    const std::size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return out.replace(at, from.size(), to);
  };
}

const std::uint64_t kHalf = std::uint64_t{1} << 63;

// A table of cases, one a line or two: longer than a function, on purpose.
std::vector<Broken> brokenSummaries() {  // NOLINT(readability-function-size)
  return {
      // Depth, before anything recursive runs on it: 100,000 arrays under a known key.
      {"nested deeper than 16 levels under \"files\"",
       replaced("\"files\": [",
                "\"files\": [" + std::string(100000, '[') + std::string(100000, ']') + ",")},
      {"the key \"captures\" is there twice",
       replaced("\"captures\": [", "\"captures\": [], \"captures\": [")},
      {"the key \"unnamed_error_codes\" is there twice in one object under \"captures\"",
       replaced("\"unnamed_error_codes\": 0,",
                "\"unnamed_error_codes\": 0, \"unnamed_error_codes\": 1,")},
      {"not JSON", [](const OrderedJson& s) { return text(s) + "]"; }},
      {"summary: 2 is not 1", [](OrderedJson s) { return s["summary"] = 2, text(s); }},
      {"no key \"colour\" in this format", [](OrderedJson s) { return s["colour"] = 1, text(s); }},
      // Counts: whole, not negative, not in other types.
      {"captures[0].lines: -1000 is not a count",
       inCapture([](OrderedJson& c) { c["lines"] = -1000; })},
      {"captures[0].records: 1.5 is not a count",
       inCapture([](OrderedJson& c) { c["records"] = 1.5; })},
      {"captures[0].records: \"8\" is not a count",
       inCapture([](OrderedJson& c) { c["records"] = "8"; })},
      {"captures[0].content.bytes: 1.8446744073709552e+19 is not a count",
       replaced("\"bytes\": 497", "\"bytes\": 18446744073709551616")},
      {"captures[0]: no \"records\"", inCapture([](OrderedJson& c) { c.erase("records"); })},
      {"captures[0]: no key \"colour\" in this format",
       inCapture([](OrderedJson& c) { c["colour"] = "red"; })},
      // The content hash: exactly eight lower-case hexadecimal digits.
      {"captures[0].content.crc32: \"123456789\" is not eight hexadecimal digits",
       inCapture([](OrderedJson& c) { c["content"]["crc32"] = "123456789"; })},
      {"captures[0].content.crc32: \"-1\" is not eight hexadecimal digits",
       inCapture([](OrderedJson& c) { c["content"]["crc32"] = "-1"; })},
      {"captures[0].content.crc32: \"3CB52564\" is not eight hexadecimal digits",
       inCapture([](OrderedJson& c) { c["content"]["crc32"] = "3CB52564"; })},
      // Days in their pattern, whatever they hold.
      {"captures[0].days[0].day: \"26\" is not a day (YYYY-MM-DD)",
       inCapture([](OrderedJson& c) { c["days"][0]["day"] = "26"; })},
      {"captures[0].days[0].day: \"2026-12-22<script>alert(1)</script>\" is not a day",
       inCapture(
           [](OrderedJson& c) { c["days"][0]["day"] = "2026-12-22<script>alert(1)</script>"; })},
      {"captures[0].days[1].day: \"2026-12-22\" is there twice",
       inCapture([](OrderedJson& c) { c["days"].push_back(c["days"][0]); })},
      // Each capture consistent in itself.
      {"captures[0].days[0]: more succeeded than sessions",
       inCapture([](OrderedJson& c) { c["days"][0]["succeeded"] = 7; })},
      {"captures[0].error_codes[0]: more failed sessions than sessions",
       inCapture([](OrderedJson& c) { c["error_codes"][0]["failed_sessions"] = 2; })},
      {"captures[0].error_codes[0]: more sessions than its capture's",
       inCapture([](OrderedJson& c) { c["error_codes"][0]["sessions"] = 5; })},
      {"captures[0]: sessions is not the number of verdicts",
       inCapture([](OrderedJson& c) { c["sessions"] = 2; })},
      {"captures[0]: last_verdict is not the last of verdicts",
       inCapture([](OrderedJson& c) { c["last_verdict"] = "succeeded"; })},
      {"captures[0].verdicts: \"won\" is not a verdict",
       inCapture([](OrderedJson& c) { c["verdicts"][0] = "won"; })},
      {"captures[0]: failed_files are not the files with failed uploads",
       inCapture([](OrderedJson& c) { c["failed_files"] = OrderedJson::array(); })},
      {"captures[0].files[1]: first_try + after_retry + failed + cut_off is not uploads",
       inCapture([](OrderedJson& c) { c["files"][1]["uploads"] = 2; })},
      {"captures[0].files[1].path: \"/fw/main.bin\" is there twice",
       inCapture([](OrderedJson& c) { c["files"][1]["path"] = "/fw/main.bin"; })},
      {"captures[0].files[0]: tries_of_successes does not hold first_try and after_retry",
       inCapture([](OrderedJson& c) {
         c["files"][0]["tries_of_successes"] = OrderedJson::parse("[[2, 1]]");
       })},
      {"captures[0].files[0].tries_of_successes[0]: 0 is not a whole number of at least 1",
       inCapture([](OrderedJson& c) {
         c["files"][0]["tries_of_successes"] = OrderedJson::parse("[[0, 1]]");
       })},
      {"captures[0].files[0].durations_ms[0]: -5 is not a whole number of at least 0",
       inCapture([](OrderedJson& c) {
         c["files"][0]["durations_ms"] = OrderedJson::parse("[[-5, 1]]");
       })},
      {"captures[0].files[0].durations_ms[1]: values not in rising order",
       inCapture([](OrderedJson& c) {
         c["files"][0]["durations_ms"] = OrderedJson::parse("[[2000, 1], [2000, 1]]");
       })},
      {"captures[0].files[0]: durations_ms holds more than the successes",
       inCapture([](OrderedJson& c) {
         c["files"][0]["durations_ms"] = OrderedJson::parse("[[1, 1], [2, 1]]");
       })},
      // An engine and its latest dated session: together, a moment, one of its sessions.
      {"captures[0]: engine and latest_dated come together",
       inCapture([](OrderedJson& c) { c["engine"] = "ENG-1"; })},
      {"captures[0].latest_dated.start_ms: \"noon\" is not a whole number of milliseconds",
       inCapture([](OrderedJson& c) {
         c["engine"] = "ENG-1";
         c["latest_dated"] = {{"start_ms", "noon"}, {"verdict", c["last_verdict"]}};
       })},
      {"captures[0].latest_dated: its verdict is none of its capture's sessions'",
       inCapture([](OrderedJson& c) {
         c["engine"] = "ENG-1";
         c["latest_dated"] = {{"start_ms", 0}, {"verdict", "in progress"}};
       })},
      {"captures[0].engine: 42 is not a text", inCapture([](OrderedJson& c) {
         c["engine"] = 42;
         c["latest_dated"] = nullptr;
       })},
      {"period: a summary of a period (--since, --until) is not merged",
       [](OrderedJson s) {
         s["period"] = OrderedJson::object();
         return text(s);
       }},
      // The tables by day: each cell once, its counts sound and within the capture's.
      {"captures[0].files_by_day[1]: no uploads, or more failed than uploads",
       inCapture([](OrderedJson& c) { c["files_by_day"][1]["failed"] = 2; })},
      {"captures[0].files_by_day[0]: no uploads, or more failed than uploads",
       inCapture([](OrderedJson& c) { c["files_by_day"][0]["uploads"] = 0; })},
      {"captures[0].files_by_day[0].day: \"26\" is not a day",
       inCapture([](OrderedJson& c) { c["files_by_day"][0]["day"] = "26"; })},
      {"captures[0].files_by_day[2]: the day and path are there twice",
       inCapture([](OrderedJson& c) { c["files_by_day"].push_back(c["files_by_day"][0]); })},
      {"captures[0].files_by_day: a day or path that its days or files do not hold",
       inCapture([](OrderedJson& c) { c["files_by_day"][0]["path"] = "/fw/other.bin"; })},
      {"captures[0].files_by_day: a day or path that its days or files do not hold",
       inCapture([](OrderedJson& c) { c["files_by_day"][0]["day"] = "2026-12-23"; })},
      {"captures[0].files_by_day: more uploads, or failures, than its files hold",
       inCapture([](OrderedJson& c) { c["files_by_day"][0]["uploads"] = 2; })},
      {"captures[0].codes_by_day[0]: a count of 0",
       inCapture([](OrderedJson& c) { c["codes_by_day"][0]["sessions"] = 0; })},
      {"captures[0].codes_by_day: more sessions than its days, or its error codes, hold",
       inCapture([](OrderedJson& c) { c["codes_by_day"][0]["sessions"] = 2; })},
      {"captures[0].codes_by_day: a day or code that its days or error codes do not hold",
       inCapture([](OrderedJson& c) { c["codes_by_day"][0]["code"] = "9999"; })},
      // A summary older than the tables by day is told as such.
      {"captures[0]: no \"files_by_day\": written by an older bootrom-classify; summarise its "
       "captures again",
       inCapture([](OrderedJson& c) { c.erase("files_by_day"); })},
      {"captures[0]: no \"first_epoch\": written by an older bootrom-classify",
       inCapture([](OrderedJson& c) { c.erase("first_epoch"); })},
      // Epochs: a dated time's seconds, beside a time.
      {"captures[0].first_epoch: \"1797933600\" is not the epoch seconds of a dated time",
       inCapture([](OrderedJson& c) { c["first_epoch"] = "1797933600"; })},
      {"captures[0].first_epoch: 1e+15 is not the epoch seconds of a dated time",
       inCapture([](OrderedJson& c) { c["first_epoch"] = 1e15; })},
      {"captures[0].last_epoch: 1797933607.0 is not the epoch seconds of a dated time beside it",
       inCapture([](OrderedJson& c) { c["last_time"] = nullptr; })},
      // Counts within one capture that add up past 64 bits.
      {"counts add up past 18446744073709551615", inCapture([](OrderedJson& c) {
         OrderedJson& file = c["files"][0];
         file["uploads"] = file["attempts"] = file["after_retry"] = kHalf;
         file["first_try"] = kHalf;
         file["tries_of_successes"] =
             OrderedJson::array({OrderedJson::array({1, kHalf}), {2, kHalf}});
       })},
  };
}

TEST(SummaryReader, ASummaryThatBreaksARuleIsRefusedWithItsPlaceAndNothingIsWritten) {
  mav::setOutput("off");
  ScratchFolder folder("summary-reader");
  const OrderedJson summary = summaryOfTheCapture(folder);
  const std::string good = folder.file("good.json", text(summary));
  ASSERT_EQ(runInProcess({"--merge", "--summary", "json", good}).status, 3);
  for (const Broken& broken : brokenSummaries()) {
    SCOPED_TRACE(broken.says);
    const std::string path = folder.file("broken.json", broken.make(summary));
    const std::string output = (folder.path / "merged.html").string();
    for (const char* form : {"text", "json", "html"}) {
      const ToolRun run = runInProcess({"--merge", "--summary", form, good, path, "-o", output});
      EXPECT_EQ(run.status, 2);
      EXPECT_THAT(run.err, HasSubstr("broken.json' is not a summary to merge: "));
      EXPECT_THAT(run.err, HasSubstr(broken.says));
      EXPECT_EQ(firstActiveByte(run.err), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(output));
    }
  }
}

TEST(SummaryReader, SummariesWhoseCountsTogetherPass64BitsAreNotMerged) {
  ScratchFolder folder("summary-reader");
  OrderedJson summary = summaryOfTheCapture(folder);
  summary["captures"][0]["records"] = kHalf;  // legal alone
  const std::string first = folder.file("first.json", text(summary));
  summary["captures"][0]["name"] = "other.log";
  const std::string second = folder.file("second.json", text(summary));
  const ToolRun alone = runInProcess({"--merge", "--summary", "json", first});
  EXPECT_EQ(alone.status, 3) << alone.err;
  EXPECT_EQ(OrderedJson::parse(alone.out)["totals"]["records"], kHalf);
  // The same capture met twice counts once: its records are not added again.
  EXPECT_EQ(runInProcess({"--merge", first, first}).status, 3);

  const ToolRun both = runInProcess({"--merge", first, second});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");
  EXPECT_THAT(both.err, HasSubstr("second.json' is not a summary to merge: the counts add up past "
                                  "18446744073709551615"));
}

// Counts a merge may hold (within 64 bits together) give the right figures: a quantile's
// rank and a share are not computed through a product that wraps.
TEST(SummaryReader, QuantilesAndSharesOfHugeCountsAreRight) {
  ScratchFolder folder("summary-reader");
  OrderedJson summary = summaryOfTheCapture(folder);
  OrderedJson& timed = summary["captures"][0]["files"][0];  // /fw/main.bin: 2^61 timed successes
  const std::uint64_t n = std::uint64_t{1} << 61;
  timed["uploads"] = timed["attempts"] = timed["first_try"] = n;
  timed["tries_of_successes"] = OrderedJson::array({OrderedJson::array({1, n})});
  timed["durations_ms"] =
      OrderedJson::array({OrderedJson::array({1000, n / 2}), OrderedJson::array({3000, n / 2})});
  OrderedJson& failed = summary["captures"][0]["files"][1];  // /fw/ui.bin: 2^60 of 2^60 failed
  failed["uploads"] = failed["attempts"] = failed["failed"] = n / 2;
  const ToolRun run =
      runInProcess({"--merge", "--summary", "json", folder.file("huge.json", text(summary))});
  ASSERT_EQ(run.status, 3) << run.err;
  const OrderedJson merged = OrderedJson::parse(run.out);
  for (const OrderedJson& row : merged["files"]) {
    SCOPED_TRACE(row["path"].get<std::string>());
    if (row["path"] == "/fw/main.bin") {
      EXPECT_EQ(row["duration_seconds"]["median"], 1.0);
      EXPECT_EQ(row["duration_seconds"]["p90"], 3.0);
      EXPECT_EQ(row["failure_rate"], 0.0);
    } else {
      EXPECT_EQ(row["failure_rate"], 1.0);
    }
  }
}

// Markup that a page would run or that would end the element it is in.
const std::string kHostileMarkup[] = {
    "<script>alert(1)</script>",
    "</title><script>alert(2)</script>",
    "\"'><img src=x onerror=alert(3)>",
};

// Every text a summary carries (names, times, paths, codes, problems, what was not read)
// holding the hostile sequences and markup, merged into each form.
TEST(HostileSummary, NoFormShowsATextOfTheSummaryAsControlsOrMarkup) {
  mav::setOutput("off");
  ScratchFolder folder("summary-reader");
  const OrderedJson capture = summaryOfTheCapture(folder)["captures"][0];
  OrderedJson summary = summaryOfTheCapture(folder);
  summary["captures"] = summary["damaged"] = summary["not_read"] = OrderedJson::array();
  std::vector<std::string> hostile(std::begin(testing::kHostile), std::end(testing::kHostile));
  hostile.insert(hostile.end(), std::begin(kHostileMarkup), std::end(kHostileMarkup));
  hostile.emplace_back("a NUL\0in it", 11);
  // What a spreadsheet would take for a formula at the start of a cell (last_time is one).
  const std::string formulas[] = {"=HYPERLINK(\"http://x\",\"ok\")", "+1+cmd|' /C calc'!A0", "-2+3",
                                  "@SUM(A1)"};
  hostile.insert(hostile.end(), std::begin(formulas), std::end(formulas));
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const std::string& h = hostile[i];
    // Names as the writer escapes them; a capture with trouble is one of the damaged.
    OrderedJson c = capture;
    c["name"] = escapedName("visit-" + std::to_string(i) + h + ".log");
    c["first_time"] = "2026-12-22 " + h;
    c["last_time"] = h;
    c["problems"] = OrderedJson::array();
    const OrderedJson oldPath = c["files"][1]["path"], oldCode = c["error_codes"][0]["code"];
    c["files"][1]["path"] = "/fw/" + h + ".bin";
    c["failed_files"] = OrderedJson::array({c["files"][1]["path"]});
    c["error_codes"][0]["code"] = "12" + h;
    c["engine"] = "ENG " + h;
    c["latest_dated"] = nullptr;
    // The tables by day name them too.
    for (OrderedJson& cell : c["files_by_day"]) {
      if (cell["path"] == oldPath) cell["path"] = c["files"][1]["path"];
    }
    for (OrderedJson& cell : c["codes_by_day"]) {
      if (cell["code"] == oldCode) cell["code"] = c["error_codes"][0]["code"];
    }
    summary["captures"].push_back(c);
    summary["damaged"].push_back({{"name", escapedName("damaged-" + std::to_string(i) + h)},
                                  {"content", c["content"]},
                                  {"problems", OrderedJson::array({"line 3: " + h})},
                                  {"engine", "ENG " + h}});
    summary["unreadable"].push_back(
        {{"name", escapedName(h)}, {"message", "cannot open '" + h + "'"}});
    summary["not_read"].push_back(escapedName("unread-" + std::to_string(i) + h));
  }
  summary["complete"] = false;
  summary["cut_short"] = OrderedJson::array({"the run was stopped"});
  const std::string path = folder.file("hostile.json", text(summary));
  // Every form, with the comparison with a baseline (the day before) and each CSV table.
  const char* const kBaseline = "2026-12-21..2026-12-21";
  for (const char* table : kSummaryTableNames) {
    SCOPED_TRACE(table);
    const ToolRun run = runInProcess(
        {"--merge", "--summary", "csv", "--table", table, "--baseline", kBaseline, path});
    EXPECT_EQ(run.status, 2) << run.err;
    std::string lines = run.out;
    for (std::size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos;)
      lines.erase(at, 1);
    ASSERT_FALSE(lines.empty());
    const std::size_t at = firstActiveByte(lines);
    EXPECT_EQ(at, std::string::npos) << ::testing::PrintToString(
        lines.substr(at == std::string::npos ? 0 : at - std::min<std::size_t>(at, 40), 80));
    for (const std::string& formula : formulas) {
      EXPECT_THAT(lines, ::testing::Not(HasSubstr("\"" + formula)));
      EXPECT_THAT(lines, ::testing::Not(HasSubstr("," + formula)));
      if (std::string(table) == "captures") {
        EXPECT_THAT(lines, HasSubstr("\"'" + formula.substr(0, formula.find('"'))));
      }
    }
  }
  for (const char* form : {"text", "json", "html"}) {
    SCOPED_TRACE(form);
    const ToolRun run = runInProcess({"--merge", "--summary", form, "--baseline", kBaseline, path});
    EXPECT_EQ(run.status, 2) << run.err;  // the problems and unreadable inputs
    ASSERT_FALSE(run.out.empty()) << run.err;
    const std::size_t at = firstActiveByte(run.out);
    EXPECT_EQ(at, std::string::npos) << ::testing::PrintToString(
        run.out.substr(at == std::string::npos ? 0 : at - std::min<std::size_t>(at, 40), 80));
    EXPECT_EQ(firstActiveByte(run.err), std::string::npos);
    EXPECT_THAT(run.out, HasSubstr(std::string(form) == "json" ? "\"failing_visits\"" : "FAILING"));
    if (std::string(form) == "html") {
      for (const std::string& markup : kHostileMarkup) {
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr(markup)));
      }
      EXPECT_THAT(run.out, ::testing::Not(HasSubstr("<img")));
      EXPECT_EQ(run.out.find("<script>"), run.out.rfind("<script>"));  // the page's own
    }
    if (std::string(form) == "json") {
      // Kept as they were, escaped: a merge of the merge reads the same texts back.
      const auto names = [](const OrderedJson& document) {
        std::set<std::string> out;
        for (const char* list : {"captures", "damaged"}) {
          for (const OrderedJson& c : document[list]) out.insert(c["name"].get<std::string>());
        }
        for (const OrderedJson& u : document["unreadable"])
          out.insert(u["message"].get<std::string>());
        return out;
      };
      EXPECT_EQ(names(OrderedJson::parse(run.out)), names(OrderedJson::parse(text(summary))));
      const std::string again = folder.file("merged.json", run.out);
      EXPECT_EQ(runInProcess({"--merge", "--summary", "json", "--baseline", kBaseline, again}).out,
                run.out);
    }
  }
}

// The reader lets no day in another form through; the forms show one as text all the same
// (a summary made by other code, a form of day to come), and a short one breaks nothing.
TEST(HostileSummary, ADayInAnotherFormIsShownAsText) {
  const std::string days[] = {"26", "2026-12-22\x1b]0;owned\x07",
                              "2026-12-22</title><script>alert(1)</script>"};
  for (const std::string& day : days) {
    SCOPED_TRACE(::testing::PrintToString(day));
    CaptureSummary capture;
    capture.name = "visit.log";
    capture.verdicts = {Verdict::Succeeded};
    capture.days[day] = {1, 1};
    FleetSummary fleet;
    fleet.add(std::move(capture));
    EXPECT_EQ(firstActiveByte(summaryText(fleet, false)), std::string::npos);
    std::string page;
    ASSERT_NO_THROW(page = summaryHtml(fleet));
    EXPECT_EQ(firstActiveByte(page), std::string::npos);
    EXPECT_THAT(page, ::testing::Not(HasSubstr("<script>alert")));
    EXPECT_THAT(page, ::testing::Not(HasSubstr("</title><script>")));
  }
}

}  // namespace
}  // namespace bootrom_classify
