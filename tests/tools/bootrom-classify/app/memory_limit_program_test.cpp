// The whole program under an address-space limit (ulimit -v) at several sizes: whatever
// the limit, the run ends with exit status 2 and a message naming the input when memory
// runs out, and what it wrote is well formed and true: a JSON report one valid document
// (marked "complete": false when cut short), a page that ends as a page and says it is
// cut short, records and counts whole lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run_program.h"
#include "tool_under_test.h"

namespace bootrom_classify {
namespace {

using kels::testing::runProgram;
using ::testing::HasSubstr;

using testing::kTool;
constexpr std::size_t kFiles = 200000;
constexpr std::size_t kErrors = 100000;

// Every thousandth file fails (at its 8th) and is never retried; the others end ok.
bool fails(std::size_t file) { return file % 1000 == 7; }
std::string pathOf(std::size_t file) {
  return "/fw/d" + std::to_string(file % 100) + "/f" + std::to_string(file) + ".bin";
}

// One session of kFiles files and kErrors error codes after them, made once per run of
// the tests (16 MB).
const std::string& capture() {
  struct Made {
    std::string path;
    ~Made() { std::remove(path.c_str()); }
  };
  static const Made made{[] {
    std::string name =
        ::testing::TempDir() + "bootrom_classify_memory_" + std::to_string(::getpid()) + ".log";
    std::ofstream out(name, std::ios::binary);
    out << "DLM,------------ Download Mode ------------\n";
    for (std::size_t i = 0; i < kFiles; ++i) {
      out << "DLM,///Upload '" << pathOf(i) << "'. Do not cut power.///\n"
          << "DLM,[f" << i << ".bin] " << (fails(i) ? "NG!" : "OK") << "\n";
    }
    for (std::size_t i = 0; i < kErrors; ++i) out << "ECODE,E" << 1000 + i % 50 << ",7\n";
    return name;
  }()};
  return made.path;
}

struct LimitedRun {
  int exitCode;
  std::string messages;
  std::string written;
};

// The tool with the limit (KiB), `arguments` and `inputs` (quoted for the shell), its output
// to a file.
LimitedRun underLimit(std::size_t kib, const std::string& arguments,
                      const std::string& inputs = "'" + capture() + "'") {
  const std::string out = capture() + ".out";
  const std::string messages = capture() + ".err";
  // At the default jobs, as a user runs it: the tool fits its threads to the limit.
  const auto result =
      runProgram("(ulimit -v " + std::to_string(kib) + "; exec '" + kTool + "' " + arguments + " " +
                 inputs + " >'" + out + "' 2>'" + messages + "')");
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
  };
  return {result.exitCode, read(messages), read(out)};
}

// From tight (the report or even the first batch cannot be made) to roomy.
const std::size_t kLimits[] = {70000, 110000, 160000, 400000};

class UnderAMemoryLimit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
#if defined(KELS_UNDER_SANITIZER)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  }
};

// Exit 2 with the input named exactly when memory ran out; the roomiest limit suffices.
void expectOutOfMemoryToBeSaid(const LimitedRun& run, std::size_t kib) {
  if (run.exitCode == 2) {
    EXPECT_THAT(run.messages, HasSubstr("out of memory")) << kib;
    EXPECT_THAT(run.messages, HasSubstr(capture())) << kib;
  } else {
    EXPECT_THAT(run.messages, ::testing::Not(HasSubstr("out of memory"))) << kib;
  }
  EXPECT_TRUE(kib != kLimits[3] || run.exitCode != 2) << run.messages;
  EXPECT_TRUE(run.exitCode >= 0 && run.exitCode <= 5) << run.exitCode;  // never a signal
}

TEST_P(UnderAMemoryLimit, TheReportIsWellFormedAndTrue) {
  const std::string form = GetParam();
  for (const std::size_t kib : kLimits) {
    const LimitedRun run = underLimit(kib, "--report " + form);
    expectOutOfMemoryToBeSaid(run, kib);
    const bool cut = run.exitCode == 2;
    if (form == "json") {
      ASSERT_TRUE(nlohmann::json::accept(run.written)) << kib << ": " << run.written.substr(0, 500);
      const nlohmann::json report = nlohmann::json::parse(run.written);
      EXPECT_EQ(report.contains("complete"), cut) << kib;
      if (cut) {
        EXPECT_EQ(report["complete"], false);
      }
      for (const nlohmann::json& session : report["sessions"]) {
        std::size_t files = session["files"].size();
        for (const nlohmann::json& file : session["files"]) {
          const std::string path = file["path"];
          // "/.../fN.bin": N is the file's number.
          const std::size_t name = path.rfind("/f");
          ASSERT_TRUE(name != std::string::npos && path.size() > name + 6 &&
                      path.compare(path.size() - 4, 4, ".bin") == 0)
              << path;
          const std::string digits = path.substr(name + 2, path.size() - name - 6);
          ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << path;
          const std::size_t i = std::stoul(digits);
          EXPECT_EQ(path, pathOf(i));
          // Where the report was cut, the last file read may have had no outcome yet.
          const bool last = &file == &session["files"].back();
          if (!(cut && last && file["outcome"] == "incomplete")) {
            EXPECT_EQ(file["outcome"], fails(i) ? "failed" : "ok") << path;
          }
        }
        if (session.contains("files_not_listed")) {
          files += session["files_not_listed"]["count"].get<std::size_t>();
        }
        if (!cut) {
          EXPECT_EQ(session["verdict"], "failed");
          EXPECT_EQ(files, kFiles);
          EXPECT_EQ(session["error_codes"].size() +
                        session.value("error_codes_not_listed", std::size_t(0)),
                    kErrors);
        }
      }
      if (!cut) {
        EXPECT_EQ(report["sessions"].size(), 1u);
      }
    } else if (form == "html") {
      const std::string& page = run.written;
      ASSERT_GE(page.size(), 8u) << kib;
      EXPECT_EQ(page.substr(page.size() - 8), "</html>\n") << kib;
      EXPECT_EQ(page.find("<!DOCTYPE html>"), 0u) << kib;
      EXPECT_EQ(page.find("id=\"cut-short\"") != std::string::npos, cut) << kib;
      std::size_t opened = 0, closed = 0;
      for (std::size_t at = 0; (at = page.find("<section", at)) != std::string::npos; ++at)
        ++opened;
      for (std::size_t at = 0; (at = page.find("</section>", at)) != std::string::npos; ++at)
        ++closed;
      EXPECT_EQ(opened, closed) << kib;
    } else if (form == "junit") {
      const std::string& xml = run.written;
      const std::string end = "</testsuites>\n";
      ASSERT_GE(xml.size(), end.size()) << kib;
      EXPECT_EQ(xml.substr(xml.size() - end.size()), end) << kib;
      EXPECT_EQ(xml.find("<?xml version=\"1.0\""), 0u) << kib;
      EXPECT_EQ(xml.find("name=\"(report cut short)\"") != std::string::npos, cut) << kib;
      std::size_t opened = 0, closed = 0;
      for (std::size_t at = 0; (at = xml.find("<testsuite ", at)) != std::string::npos; ++at)
        ++opened;
      for (std::size_t at = 0; (at = xml.find("</testsuite>", at)) != std::string::npos; ++at)
        ++closed;
      EXPECT_EQ(opened, closed) << kib;
    } else {
      EXPECT_EQ(run.written.find("This report is cut short") != std::string::npos, cut) << kib;
      EXPECT_EQ(run.written.find("Download report: "), 0u) << kib;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachForm, UnderAMemoryLimit,
                         ::testing::Values("text", "json", "html", "junit"));

// A folder of three captures (links to the one capture under other names), made once.
const std::string& fleet() {
  struct Made {
    std::string path;
    ~Made() { std::filesystem::remove_all(path); }
  };
  static const Made made{[] {
    std::string folder = capture() + ".fleet";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.log", "b.log", "c.log"}) {
      std::filesystem::create_symlink(capture(), folder + "/" + name);
    }
    return folder;
  }()};
  return made.path;
}

// The summary and the merge run out of memory as the report does: exit 2 with a message
// naming what ran out, never a signal; the summary is still one JSON document that names
// the input cut short, the merge writes nothing. The roomiest limit gives what no limit
// gives.
TEST(UnderAMemoryLimitSummary, TheSummaryIsMarkedAndTheMergeWritesNothing) {
#if defined(KELS_UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  const std::string& folder = fleet();
  const auto whole = runProgram("'" + kTool + "' --summary json -r '" + folder + "' 2>/dev/null");
  ASSERT_EQ(whole.exitCode, 3) << whole.output.substr(0, 500);
  const std::size_t limits[] = {70000, 150000, 400000, 1200000};
  for (const std::size_t kib : limits) {
    const LimitedRun run = underLimit(kib, "--summary json -r", "'" + folder + "'");
    ASSERT_TRUE(nlohmann::json::accept(run.written)) << kib << ": " << run.messages.substr(0, 500);
    const nlohmann::json summary = nlohmann::json::parse(run.written);
    if (run.exitCode == 2) {
      EXPECT_THAT(run.messages, HasSubstr("out of memory")) << kib;
      EXPECT_EQ(summary["exit_status"], 2) << kib;
      EXPECT_THAT(summary.dump(), HasSubstr(folder + "/")) << kib;
      // Cut short, and said so: the input it ran out on is not read, never an empty capture.
      EXPECT_EQ(summary["complete"], false) << kib;
      EXPECT_EQ(summary["cut_short"], nlohmann::json::array({"memory ran out"})) << kib;
    } else {
      EXPECT_EQ(run.exitCode, 3) << kib << ": " << run.messages.substr(0, 500);
      EXPECT_EQ(run.written, whole.output) << kib;
    }
    EXPECT_TRUE(kib != limits[3] || run.exitCode == 3) << run.messages;
  }

  // Three summaries of 30,000 small captures each (the sample's, under other names): what
  // a merge holds grows with the captures.
  const auto sample =
      runProgram("'" + kTool +
                 "' --summary json '" EXAMPLES_DIR "/console-firmware-download.log' 2>/dev/null");
  ASSERT_EQ(sample.exitCode, 0);
  const nlohmann::json one = nlohmann::json::parse(sample.output);
  std::string summaries;
  for (const char* part : {"a", "b", "c"}) {
    nlohmann::json summary = one;
    summary["captures"] = nlohmann::json::array();
    for (int i = 0; i < 30000; ++i) {
      nlohmann::json capture = one["captures"][0];
      capture["name"] = std::string("/fleet/") + part + "/engine-" + std::to_string(i) + ".log";
      summary["captures"].push_back(std::move(capture));
    }
    const std::string path = folder + "/" + part + ".summary";
    std::ofstream(path, std::ios::binary) << summary.dump();
    summaries += " '" + path + "'";
  }
  const auto merged =
      runProgram("'" + kTool + "' --merge --summary json" + summaries + " 2>/dev/null");
  ASSERT_EQ(merged.exitCode, 0) << merged.output.substr(0, 500);
  for (const std::size_t kib : limits) {
    const LimitedRun run = underLimit(kib, "--merge --summary json", summaries);
    if (run.exitCode == 2) {
      // Out of memory while a summary was read (named), or while the merged one was made.
      EXPECT_THAT(run.messages,
                  ::testing::AnyOf(HasSubstr("out of memory while '" + folder + "/"),
                                   HasSubstr("out of memory while the summary was written")))
          << kib;
      EXPECT_THAT(run.messages, ::testing::AnyOf(HasSubstr("nothing is merged or written"),
                                                 HasSubstr("nothing is written")))
          << kib;
      EXPECT_EQ(run.written, "") << kib;
    } else {
      EXPECT_EQ(run.exitCode, 0) << kib << ": " << run.messages.substr(0, 500);
      EXPECT_EQ(run.written, merged.output) << kib;
    }
    EXPECT_TRUE(kib != limits[3] || run.exitCode == 0) << run.messages;
  }
}

TEST(UnderAMemoryLimitRecords, RecordsAndCountsAreWholeLines) {
#if defined(KELS_UNDER_SANITIZER)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#endif
  for (const std::size_t kib : kLimits) {
    const LimitedRun records = underLimit(kib, "--format jsonl");
    expectOutOfMemoryToBeSaid(records, kib);
    std::istringstream lines(records.written);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      ASSERT_TRUE(nlohmann::json::accept(line)) << kib << ": " << line;
    }
    if (records.exitCode != 2) {
      EXPECT_EQ(count, 2 * kFiles + kErrors + 1) << kib;
    }
    const LimitedRun counted = underLimit(kib, "--count");
    expectOutOfMemoryToBeSaid(counted, kib);
    if (counted.exitCode != 2) {
      EXPECT_THAT(counted.written, HasSubstr("records 500001"));
    }
  }
}

}  // namespace
}  // namespace bootrom_classify
