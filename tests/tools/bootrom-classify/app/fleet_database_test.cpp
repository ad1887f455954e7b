// --db as a user meets it, on real SQLite files: a summary from the database equals the
// summary of the same captures byte for byte, however they were ingested (random fleets,
// random orders and batches, captures ingested twice, grown, the same bytes under two
// names); an unchanged capture is not read again; damaged captures are kept apart;
// databases that are not ours, of a newer schema or with values no ingest writes are
// refused; the rows analysts query keep each time with its kind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostile_strings.h"
#include "run_in_process.h"
#include "under_sanitizer.h"

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::runInProcess;
using testing::ToolRun;

class Folder {
 public:
  Folder() : path(testing::uniqueFolder("fleet-db")) { fs::create_directories(path / "captures"); }
  ~Folder() { fs::remove_all(path); }
  std::string capture(const std::string& name, const std::string& text) const {
    const fs::path at = path / "captures" / name;
    std::ofstream(at, std::ios::binary) << text;
    return at.string();
  }
  std::string db() const { return (path / "fleet.sqlite").string(); }
  const fs::path path;
};

// Runs SQL of the test's own on the database; the first column of each row, as text.
std::vector<std::string> sql(const std::string& db, const std::string& statement) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  std::vector<std::string> rows;
  char* error = nullptr;
  sqlite3_exec(
      handle, statement.c_str(),
      [](void* into, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(into)->push_back(values[0] ? values[0] : "NULL");
        return 0;
      },
      &rows, &error);
  EXPECT_EQ(error, nullptr) << error;
  sqlite3_free(error);
  sqlite3_close(handle);
  return rows;
}

// One random capture: one to three sessions of uploads that succeed, fail, are retried or
// cut off, error codes inside (with a failure or without) and outside sessions, in one of
// several stamp forms (with a date, a time of day, a kernel time, none) over a few days.
std::string randomCapture(std::mt19937& random, int serial) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> paths = {"/fw/main.bin", "/fw/panel/ui.bin", "fonts.pkg",
                                          "/fw/" + testing::kHostile[pick(7)] + ".bin"};
  // Every stamp form, and dated captures on every day, whatever the seed.
  const int form = serial % 4;
  const int day = 20 + serial / 4 % 4;
  int second = pick(3000);
  std::string out = "visit " + std::to_string(serial) + "\n";
  const auto line = [&](const std::string& text) {
    char stamp[64] = "";
    const int h = 8 + second / 3600, m = second / 60 % 60, s = second % 60;
    if (form == 0)
      std::snprintf(stamp, sizeof stamp, "2026-12-%02dT%02d:%02d:%02d.000Z ", day, h, m, s);
    if (form == 1) std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.250 ", h, m, s);
    if (form == 2) std::snprintf(stamp, sizeof stamp, "[%6d.000000] ", second);
    second += 1 + pick(3);
    out += stamp + text + "\n";
  };
  if (pick(4) == 0) line("ECODE,E" + std::to_string(1200 + pick(3)) + ",7,watchdog");
  for (int session = 1 + pick(3); session > 0; --session) {
    line("DLM,Download Mode Version 3.14");
    line("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>");
    if (pick(3) == 0) line("ECODE,E" + std::to_string(1300 + pick(3)) + ",3,voltage low");
    for (int files = 1 + pick(3); files > 0; --files) {
      const std::string& path = paths[static_cast<std::size_t>(pick(4))];
      const int tries = 1 + pick(2);
      for (int attempt = 1; attempt <= tries; ++attempt) {
        line("DLM,///Upload '" + path + "'. Do not cut power.///");
        const int end = pick(6);
        if (end == 0) {
          line("DLM,[" + path + " /Upload] NG!");
          line("ECODE,E4411,2,flash write");
        } else if (end == 1) {
          line("DLM,[" + path.substr(path.rfind('/') + 1) + "] 40%");
        } else {
          const std::string tag = path.substr(path.rfind('/') + 1);
          line("DLM,[" + tag + "] 50%");
          line("DLM,[" + tag + "] Upgrading complete");
        }
      }
    }
  }
  return out;
}

ToolRun ingest(const std::string& db, const std::vector<std::string>& files,
               const std::string& engine = "") {
  std::vector<std::string> args = {"--db", db};
  if (!engine.empty()) args.insert(args.end(), {"--engine", engine});
  args.insert(args.end(), files.begin(), files.end());
  return runInProcess(args);
}

// The engine of a capture of the random fleet: the folder it is in.
const char kEngineOfPath[] = "/(?<engine>ENG-[^/]*)/";

// What a summary may be chosen by: all, a period (a day, from a moment on, up to a
// minute), an engine, both.
const std::vector<std::vector<std::string>> kChoices = {
    {},
    {"--since", "2026-12-21", "--until", "2026-12-22"},
    {"--since", "2026-12-22T08:20:00Z"},
    {"--until", "2026-12-21T08:30"},
    {"--engine-is", "ENG-1"},
    {"--engine-is", "ENG-2", "--since", "2026-12-22"},
};

// The summaries from the database and from the files, in every form (the tables by day as
// CSV, the days set beside a baseline among them) and by each choice, byte for byte;
// `engine` as the files' --engine (the database knows its own). Returns the text forms, one
// a choice.
std::vector<std::string> expectSameSummaries(
    const std::string& db, const std::vector<std::string>& files,
    const std::vector<std::vector<std::string>>& choices = {{}}, const std::string& engine = "") {
  // The text form first: the one returned, and the one run under ThreadSanitizer.
  std::vector<std::vector<std::string>> forms = {
      {"text"},
      {"json"},
      {"html"},
      {"csv", "--table", "files-by-day"},
      {"json", "--baseline", "2026-12-20..2026-12-21"},
      {"csv", "--table", "baseline-codes", "--baseline", "2026-12-22..2026-12-22"}};
  forms.resize(kels::testing::repeats(forms.size()));
  std::vector<std::string> texts;
  for (const std::vector<std::string>& choice : choices) {
    for (const std::vector<std::string>& form : forms) {
      std::vector<std::string> args = {"--summary"};
      args.insert(args.end(), form.begin(), form.end());
      args.insert(args.end(), choice.begin(), choice.end());
      std::vector<std::string> fromDbArgs = args;
      args.insert(args.end(), {"--jobs", "2"});
      if (!engine.empty()) args.insert(args.end(), {"--engine", engine});
      args.insert(args.end(), files.begin(), files.end());
      const ToolRun fromFiles = runInProcess(args);
      fromDbArgs.insert(fromDbArgs.end(), {"--db", db});
      const ToolRun fromDb = runInProcess(fromDbArgs);
      const std::string what = ::testing::PrintToString(form) + ::testing::PrintToString(choice);
      EXPECT_EQ(fromDb.out, fromFiles.out) << what << "\n" << fromDb.err;
      EXPECT_EQ(fromDb.status, fromFiles.status) << what;
      // (CSV ends its records with CR LF.)
      if (form.front() != "csv") {
        EXPECT_EQ(testing::firstActiveByte(fromDb.out), std::string::npos) << what;
      }
      if (form == std::vector<std::string>{"text"}) texts.push_back(fromDb.out);
    }
  }
  return texts;
}

// Summaries by each choice of the random fleet, the same both ways, each its own.
void expectSameChosenSummaries(const std::string& db, const std::vector<std::string>& files) {
  const std::vector<std::string> texts = expectSameSummaries(db, files, kChoices, kEngineOfPath);
  EXPECT_NE(texts.front().find("Engines, worst first"), std::string::npos) << texts.front();
  EXPECT_NE(texts[1].find("not counted: "), std::string::npos) << texts[1];
  for (const std::string& text : texts) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
  }
}

class RandomFleet : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomFleet, SummaryFromTheDatabaseIsTheSummaryOfTheCaptures) {
  std::mt19937 random(GetParam());
  Folder folder;
  std::vector<std::string> files;
  // Four engines, one of whose names is hostile, and captures of no engine.
  const std::vector<std::string> engines = {"ENG-1", "ENG-2",
                                            "ENG-" + testing::kHostile[GetParam() % 7], ""};
  for (const std::string& engine : engines)
    fs::create_directories(folder.path / "captures" / engine);
  for (int i = 0; i < 24; ++i) {
    const std::string& engine = engines[random() % engines.size()];
    files.push_back(
        folder.capture((engine.empty() ? "" : engine + "/") + "visit-" + std::to_string(i) + ".log",
                       randomCapture(random, i)));
  }
  // In random batches and orders, some captures twice.
  std::vector<std::string> order = files;
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t first = 0; first < order.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 9, order.size() - first);
    const auto from = order.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<std::string> batch(from, from + static_cast<std::ptrdiff_t>(n));
    if (first > 0) batch.push_back(order[random() % first]);
    std::shuffle(batch.begin(), batch.end(), random);
    const ToolRun run = ingest(folder.db(), batch, kEngineOfPath);
    EXPECT_EQ(run.status, 0) << run.err;
    first += n;
  }
  expectSameChosenSummaries(folder.db(), files);
  // The fleet has what the summary must get right: every outcome, every stamp kind, files
  // and codes on several days, epochs beside dated times.
  const Json fleet = Json::parse(runInProcess({"--summary", "json", "--db", folder.db()}).out);
  std::set<std::string> days, codeDays, epochs;
  for (const Json& cell : fleet["files_by_day"]) days.insert(cell["day"].get<std::string>());
  for (const Json& capture : fleet["captures"]) {
    for (const Json& cell : capture["codes_by_day"])
      codeDays.insert(cell["day"].get<std::string>());
    if (!capture["first_epoch"].is_null()) epochs.insert(capture["first_time"].get<std::string>());
  }
  EXPECT_GE(days.size(), 2u);
  EXPECT_GE(codeDays.size(), 2u);
  EXPECT_GE(epochs.size(), 2u);
  EXPECT_EQ(sql(folder.db(), "SELECT count(DISTINCT outcome) FROM uploads"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(sql(folder.db(), "SELECT count(DISTINCT ifnull(start_kind, '')) FROM sessions"),
            std::vector<std::string>{"4"});
  EXPECT_EQ(sql(folder.db(),
                "SELECT count(DISTINCT verdict) FROM sessions WHERE verdict IN "
                "('succeeded', 'failed', 'incomplete')"),
            std::vector<std::string>{"3"});

  // Two captures grow by a session and are read again; their old rows go.
  const std::size_t grown = random() % files.size();
  for (const std::size_t i : {grown, (grown + 1 + random() % (files.size() - 1)) % files.size()}) {
    std::ofstream(files[i], std::ios::app) << randomCapture(random, 100 + static_cast<int>(i));
  }
  const ToolRun again = ingest(folder.db(), files, kEngineOfPath);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("0 captures added, 2 replaced, 22 unchanged"), std::string::npos)
      << again.err;
  expectSameChosenSummaries(folder.db(), files);
  EXPECT_EQ(sql(folder.db(), "SELECT count(*) FROM captures"), std::vector<std::string>{"24"});
  EXPECT_EQ(sql(folder.db(),
                "SELECT count(*) FROM sessions WHERE capture_id NOT IN (SELECT id FROM captures)"),
            std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomFleet,
                         ::testing::Range(1u,
                                          1u + static_cast<unsigned>(kels::testing::repeats(5))));

const char kDownload[] =
    "DLM,Download Mode Version 3.14\n"
    "DLM,///Upload '/fw/main.bin'. Do not cut power.///\n"
    "DLM,[main.bin] 50%\n"
    "DLM,[main.bin] Upgrading complete\n";

TEST(FleetDatabase, AnUnchangedCaptureIsNotReadAgain) {
  Folder folder;
  const std::string file = folder.capture("a.log", kDownload);
  ASSERT_EQ(ingest(folder.db(), {file}).status, 0);
  // Other bytes of the same size under the same time: only a read would see them.
  const auto time = fs::last_write_time(file);
  std::string failing = kDownload;
  failing.replace(failing.find("Upgrading complete"), 18, "Checksum NOK      ");
  folder.capture("a.log", failing);
  fs::last_write_time(file, time);
  const ToolRun unchanged = ingest(folder.db(), {file});
  EXPECT_NE(unchanged.err.find("0 captures added, 0 replaced, 1 unchanged"), std::string::npos)
      << unchanged.err;
  EXPECT_EQ(sql(folder.db(), "SELECT verdicts FROM captures"), std::vector<std::string>{"s"});
  // A new time with the same bytes as before: read for its hash, still unchanged.
  folder.capture("a.log", kDownload);
  const ToolRun touched = ingest(folder.db(), {file});
  EXPECT_NE(touched.err.find("0 replaced, 1 unchanged"), std::string::npos) << touched.err;
}

TEST(FleetDatabase, TheSameBytesUnderTwoNamesAreOneCapture) {
  Folder folder;
  const std::string first = folder.capture("a.log", kDownload);
  const std::string copy = folder.capture("copy-of-a.log", kDownload);
  ToolRun run = ingest(folder.db(), {first});
  run = ingest(folder.db(), {copy});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("holds the same bytes as '" + first + "'"), std::string::npos) << run.err;
  // Both in one batch, too.
  Folder other;
  run = ingest(other.db(), {other.capture("a.log", kDownload), other.capture("b.log", kDownload)});
  EXPECT_NE(run.err.find("1 capture added, 0 replaced, 0 unchanged, 1 another name"),
            std::string::npos)
      << run.err;
  for (const std::string& db : {folder.db(), other.db()}) {
    EXPECT_EQ(sql(db, "SELECT count(*) FROM captures"), std::vector<std::string>{"1"});
    EXPECT_EQ(sql(db, "SELECT count(*) FROM capture_names"), std::vector<std::string>{"2"});
  }
  expectSameSummaries(folder.db(), {first});
}

TEST(FleetDatabase, TheDatabaseInTheFolderIsNoCapture) {
  Folder folder;
  folder.capture("a.log", kDownload);
  const std::string db = (folder.path / "captures" / "fleet.sqlite").string();
  const std::string dir = (folder.path / "captures").string();
  ASSERT_EQ(runInProcess({"--db", db, "-r", dir}).status, 0);
  const ToolRun again = runInProcess({"--db", db, "-r", dir});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(sql(db, "SELECT name FROM captures"),
            std::vector<std::string>{(folder.path / "captures" / "a.log").string()});
}

TEST(FleetDatabase, DamagedCapturesAreNamedAndNotCounted) {
  Folder folder;
  const std::string good = folder.capture("a.log", kDownload);
  // Compressed data cut off in the middle.
  std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  gz += std::string("\x4b\xc9\xcd\xd1\x71\xc9\x2f\xcf", 8);
  const std::string cut = folder.capture("cut.log.gz", gz);
  const ToolRun run = ingest(folder.db(), {good, cut});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("1 damaged (kept apart, not counted)"), std::string::npos) << run.err;
  EXPECT_EQ(sql(folder.db(), "SELECT name FROM captures WHERE damaged = 1"),
            std::vector<std::string>{cut});
  expectSameSummaries(folder.db(), {good, cut});
}

// Batches are written while the next is read: trouble in one must not end the ingest, and
// every later batch must still come in whole.
TEST(FleetDatabase, TroubleInOneBatchKeepsTheLaterBatches) {
  Folder folder;
  std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  std::vector<std::string> files = {folder.capture("000-cut.log.gz", gz)};
  std::mt19937 random(7);
  for (int i = 1; i <= 700; ++i) {
    files.push_back(folder.capture(std::to_string(1000 + i) + ".log", randomCapture(random, i)));
  }
  const ToolRun run = ingest(folder.db(), files);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("701 captures added"), std::string::npos) << run.err;
  expectSameSummaries(folder.db(), files);
}

// A first ingest makes the indexes of analysts' queries at its end; an ingest into a
// database that lacks them (one whose first ingest was cut short) makes them too.
TEST(FleetDatabase, EveryIngestLeavesTheQueryIndexes) {
  Folder folder;
  const std::string file = folder.capture("a.log", kDownload);
  const std::string indexes =
      "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = "
      "'index' AND name NOT LIKE 'sqlite_%' ORDER BY name)";
  const std::vector<std::string> all = {
      "capture_names_by_capture captures_by_engine error_codes_by_capture sessions_by_start "
      "uploads_by_path"};
  ASSERT_EQ(ingest(folder.db(), {file}).status, 0);
  EXPECT_EQ(sql(folder.db(), indexes), all);
  sql(folder.db(), "DROP INDEX uploads_by_path");
  ASSERT_EQ(ingest(folder.db(), {file}).status, 0);
  EXPECT_EQ(sql(folder.db(), indexes), all);
}

TEST(FleetDatabase, RowsKeepEachTimeWithItsKind) {
  Folder folder;
  const std::string dated =
      folder.capture("dated.log",
                     "2026-12-22T10:00:01.000Z DLM,Download Mode Version 3.14\n"
                     "2026-12-22T10:00:02.000Z DLM,///Upload '/fw/main.bin'. Do not cut power.///\n"
                     "2026-12-22T10:00:04.500Z DLM,[main.bin] Upgrading complete\n");
  const std::string daily = folder.capture("daily.log",
                                           "10:00:01.000 DLM,Download Mode Version 3.14\n"
                                           "10:00:02.000 ECODE,E1203,7,watchdog\n");
  const std::string kernel =
      folder.capture("kernel.log", "[   13.000000] DLM,Download Mode Version 3.14\n");
  ASSERT_EQ(ingest(folder.db(), {dated, daily, kernel}).status, 0);
  EXPECT_EQ(sql(folder.db(),
                "SELECT c.name || '|' || s.start_time || '|' || ifnull(s.start_epoch, 'NULL') || "
                "'|' || s.start_kind FROM sessions s JOIN captures c ON c.id = s.capture_id "
                "ORDER BY c.name"),
            (std::vector<std::string>{daily + "|10:00:01.000|NULL|time of day",
                                      dated + "|2026-12-22T10:00:01.000Z|1797933601.0|dated",
                                      kernel + "|13.000000|NULL|undated"}));
  EXPECT_EQ(sql(folder.db(),
                "SELECT path || '|' || outcome || '|' || attempts || '|' || seconds "
                "FROM uploads"),
            std::vector<std::string>{"/fw/main.bin|ok|1|2.5"});
  EXPECT_EQ(sql(folder.db(), "SELECT code || '|' || session || '|' || kind FROM error_codes"),
            std::vector<std::string>{"1203|1|time of day"});
}

TEST(FleetDatabase, EachCaptureGetsTheEngineItsPathNames) {
  Folder folder;
  fs::create_directories(folder.path / "captures" / "ENG-0042" / "2026-12-22");
  const std::string inFolder = folder.capture("ENG-0042/2026-12-22/visit.log", kDownload);
  const std::string flat = folder.capture("ENG-7-visit.log", std::string(kDownload) + "x\n");
  const std::string none = folder.capture("unknown.log", std::string(kDownload) + "y\n");
  const auto engines = [&] {
    return sql(folder.db(), "SELECT ifnull(engine, 'NULL') FROM captures ORDER BY name");
  };
  ASSERT_EQ(ingest(folder.db(), {inFolder, flat, none}).status, 0);
  EXPECT_EQ(engines(), (std::vector<std::string>{"NULL", "NULL", "NULL"}));
  // Given later, it reaches the captures that are not read again.
  const struct {
    const char* expression;
    std::vector<std::string> engines;  // of ENG-0042/..., ENG-7-visit.log, unknown.log
  } cases[] = {
      {"/(?<engine>ENG-[0-9]+)[-/]", {"ENG-0042", "ENG-7", "NULL"}},
      {"ENG-[0-9]+", {"ENG-0042", "ENG-7", "NULL"}},
      {"(ENG)-(?<engine>[0-9]+)/", {"0042", "NULL", "NULL"}},
  };
  for (const auto& c : cases) {
    const ToolRun run =
        runInProcess({"--db", folder.db(), "--engine", c.expression, inFolder, flat, none});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(engines(), c.engines) << c.expression;
  }
}

struct RefusedCase {
  const char* name;
  const char* setUp;  // SQL run on a fresh fleet database; empty: a file that is no database
  const char* message;
};

TEST(FleetDatabase, RefusesADatabaseItCannotTrust) {
  const RefusedCase cases[] = {
      {"newer schema", "PRAGMA user_version = 2", "made by a newer bootrom-classify (schema 2"},
      {"a negative count", "UPDATE captures SET lines = -1", "holds a negative count"},
      {"a letter that is no verdict", "UPDATE captures SET verdicts = 'sx'", "no verdict"},
      {"text where a count goes", "UPDATE file_stats SET uploads = 'many'", "not an integer"},
      {"counts past 64 bits",
       "UPDATE file_stats SET uploads = 9223372036854775807, attempts = 9223372036854775807, "
       "first_try = 9223372036854775807",
       "counts add up past"},
      {"counts that disagree", "UPDATE file_stats SET first_try = first_try + 1",
       "not sound: captures[0].files[0]: first_try + after_retry + failed + cut_off is not "
       "uploads"},
      {"tries that are not the successes", "UPDATE file_tries SET successes = 2",
       "tries_of_successes does not hold first_try"},
      {"no database", "", "cannot use the database"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    if (*c.setUp == 0) {
      std::ofstream(folder.db()) << "not a database, but long enough to look like a header....";
    } else {
      ASSERT_EQ(ingest(folder.db(), {folder.capture("a.log", kDownload)}).status, 0);
      sql(folder.db(), c.setUp);
    }
    const ToolRun summary = runInProcess({"--summary", "json", "--db", folder.db()});
    EXPECT_EQ(summary.status, 2);
    EXPECT_EQ(summary.out, "");
    EXPECT_NE(summary.err.find(c.message), std::string::npos) << summary.err;
  }
  // A newer schema is not written to either.
  Folder folder;
  const std::string file = folder.capture("a.log", kDownload);
  ASSERT_EQ(ingest(folder.db(), {file}).status, 0);
  sql(folder.db(), "PRAGMA user_version = 7");
  folder.capture("a.log", std::string(kDownload) + kDownload);
  EXPECT_EQ(ingest(folder.db(), {file}).status, 2);
  EXPECT_EQ(sql(folder.db(), "SELECT bytes FROM captures"),
            std::vector<std::string>{std::to_string(sizeof kDownload - 1)});
}

// The tables by day and the epochs come from the session rows: rows that disagree with the
// capture's share of the summary, or hold what no ingest writes, are refused.
TEST(FleetDatabase, RefusesSessionRowsThatDisagreeWithTheSummary) {
  const char kDated[] =
      "2026-12-22T10:00:00.000Z DLM,Download Mode Version 3.14\n"
      "2026-12-22T10:00:01.000Z DLM,///Upload '/fw/main.bin'. Do not cut power.///\n"
      "2026-12-22T10:00:02.000Z ECODE,E4411,2,flash write\n"
      "2026-12-22T10:00:03.000Z DLM,[/fw/main.bin /Upload] NG!\n";
  const RefusedCase cases[] = {
      {"an upload of a file the capture has not", "UPDATE uploads SET path = '/fw/other.bin'",
       "captures[0].files_by_day: a day or path that its days or files do not hold"},
      {"a session moved to another day", "UPDATE sessions SET start_epoch = start_epoch + 86400",
       "captures[0].files_by_day: a day or path that its days or files do not hold"},
      {"an upload counted twice",
       "INSERT INTO uploads SELECT capture_id, session, seq + 1, path, kind, outcome, attempts, "
       "seconds FROM uploads",
       "more uploads, or failures, than its files hold"},
      {"a code of a session the capture's codes lack", "UPDATE error_codes SET code = '1'",
       "captures[0].codes_by_day: a day or code that its days or error codes do not hold"},
      {"text where an epoch goes", "UPDATE sessions SET start_epoch = 'noon'",
       "the column start_epoch is not a real number"},
      {"an epoch past the four-digit years", "UPDATE sessions SET end_epoch = 1e15",
       "last_epoch: 1e+15 is not the epoch seconds of a dated time"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    ASSERT_EQ(ingest(folder.db(), {folder.capture("a.log", kDated)}).status, 0);
    sql(folder.db(), c.setUp);
    const ToolRun summary = runInProcess({"--summary", "json", "--db", folder.db()});
    EXPECT_EQ(summary.status, 2);
    EXPECT_EQ(summary.out, "");
    EXPECT_NE(summary.err.find(c.message), std::string::npos) << summary.err;
  }
}

TEST(FleetDatabase, TheSummaryNeverReplacesTheDatabase) {
  Folder folder;
  ASSERT_EQ(ingest(folder.db(), {folder.capture("a.log", kDownload)}).status, 0);
  const auto size = fs::file_size(folder.db());
  const std::string sameFile = (folder.path / "." / "fleet.sqlite").string();
  const ToolRun run = runInProcess({"--summary", "html", "--db", folder.db(), "-o", sameFile});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("is the database the summary is made from"), std::string::npos) << run.err;
  EXPECT_EQ(fs::file_size(folder.db()), size);
  EXPECT_EQ(sql(folder.db(), "SELECT count(*) FROM captures"), std::vector<std::string>{"1"});
}

TEST(FleetDatabase, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--db", "f.sqlite"},
      {"--db", "f.sqlite", "-"},
      {"--db", "f.sqlite", "--report", "x.log"},
      {"--db", "f.sqlite", "--count", "x.log"},
      {"--db", "f.sqlite", "--summary", "json", "x.log"},
      {"--db", "f.sqlite", "--merge", "x.json"},
      {"--db", "f.sqlite", "--engine", "(?<engine>", "x.log"},
      {"--engine", "ENG", "x.log"},
      {"--summary", "json", "--db", "f.sqlite", "--engine", "ENG"},
  };
  for (const auto& args : cases) {
    const ToolRun run = runInProcess(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_TRUE(run.err.find("--db") != std::string::npos ||
                run.err.find("--engine") != std::string::npos)
        << run.err;
  }
}

// What chooses a summary's captures or sessions, refused where it would do nothing or
// could mislead: each with the words that say why.
TEST(SummaryChoices, UsageErrorsSayWhy) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--since", "2026-12-22", "x.log"}, "--since chooses what --summary is of"},
      {{"--db", "f.sqlite", "--until", "2026-12-22", "x.log"}, "--until chooses what --summary"},
      {{"--merge", "--since", "2026-12-22", "x.json"}, "not with --merge"},
      {{"--summary", "--engine-is", "ENG-1", "x.log"}, "give --engine too"},
      {{"--summary", "--engine", "ENG", "--merge", "x.json"}, "not --merge"},
      {{"--summary", "--since", "2026-02-30", "x.log"},
       "--since: '2026-02-30' is not a UTC time (no such day)"},
      {{"--summary", "--until", "2026-12-22T10:00+01:00", "x.log"}, "(only UTC"},
      {{"--summary", "--since", "\x1b[2J", "x.log"}, "'\\x1b[2J' is not a UTC time"},
      {{"--summary", "--since", "2026-12-22T10:00:00.1234", "x.log"}, "(at most milliseconds)"},
      {{"--summary", "--since", "2026-12-22", "--until", "2026-12-21", "x.log"},
       "is not before --until"},
      {{"--summary", "--since", "2026-12-22T10:00", "--until", "2026-12-22T09:59", "x.log"},
       "no session can begin between them"},
      // A baseline compares whole days, and a summary of a period has none outside it.
      {{"--summary", "--since", "2026-12-22T10:00", "--baseline", "2026-12-22..2026-12-22",
        "x.log"},
       "--baseline compares whole days: give --since and --until as dates"},
      {{"--summary", "--since", "2026-12-10", "--baseline", "2026-12-01..2026-12-07", "x.log"},
       "--baseline '2026-12-01..2026-12-07' lies outside --since/--until"},
      {{"--summary", "--until", "2026-12-05", "--baseline", "2026-12-01..2026-12-07", "x.log"},
       "lies outside --since/--until"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runInProcess(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(testing::firstActiveByte(run.err), std::string::npos) << run.err;
  }
}

// The engines table's rules on a small fleet: the latest state is that of the session that
// began last by its dated start, whichever capture holds it and in whatever order they
// come; an engine without dated sessions goes by its last capture by name and says so.
TEST(EnginesTable, TheLatestSessionByTimeGivesTheState) {
  Folder folder;
  for (const char* engine : {"ENG-1", "ENG-2"})
    fs::create_directories(folder.path / "captures" / engine);
  const auto dated = [](const std::string& day, const char* end) {
    return day + "T10:00:00.000Z DLM,Download Mode Version 3.14\n" + day +
           "T10:00:01.000Z DLM,///Upload '/fw/a.bin'. Do not cut power.///\n" + day +
           "T10:00:02.000Z " + end + "\n";
  };
  const std::vector<std::string> files = {
      // ENG-1: its later visit by name is the earlier one by time.
      folder.capture("ENG-1/a-visit.log", dated("2026-12-23", "DLM,[a.bin] Upgrading complete")),
      folder.capture("ENG-1/b-visit.log", dated("2026-12-21", "DLM,[/fw/a.bin /Upload] NG!")),
      // ENG-2: no dates; its last capture by name failed.
      folder.capture("ENG-2/a.log", std::string(kDownload)),
      folder.capture("ENG-2/b.log",
                     "DLM,Download Mode Version 3.14\nDLM,///Upload '/fw/a.bin'. Do not cut "
                     "power.///\nDLM,[/fw/a.bin /Upload] NG!\n"),
      folder.capture("loose.log", std::string(kDownload) + "z\n"),
  };
  const ToolRun run = runInProcess({"--summary", "json", "--engine", "ENG-[0-9]", files[3],
                                    files[1], files[4], files[0], files[2]});
  ASSERT_EQ(run.status, 3) << run.err;
  const nlohmann::json engines = nlohmann::json::parse(run.out)["engines"];
  ASSERT_EQ(engines.size(), 2u) << run.out;
  EXPECT_EQ(engines[0]["engine"], "ENG-2");  // failed: worst first
  EXPECT_EQ(engines[0]["latest_verdict"], "failed");
  EXPECT_EQ(engines[0]["latest_start"], nullptr);
  EXPECT_EQ(engines[0]["visits"], 2);
  EXPECT_EQ(engines[0]["failing_visits"], 1);
  EXPECT_EQ(engines[1]["engine"], "ENG-1");
  EXPECT_EQ(engines[1]["latest_verdict"], "succeeded");
  EXPECT_EQ(engines[1]["latest_start"], "2026-12-23T10:00:00.000Z");
  EXPECT_EQ(engines[1]["failing_visits"], 1);
  EXPECT_EQ(engines[1]["failed_files"],
            nlohmann::json::parse(R"([{"path": "/fw/a.bin", "failed": 1}])"));
  const ToolRun asText = runInProcess(
      {"--summary", "--engine", "ENG-[0-9]", files[0], files[1], files[2], files[3], files[4]});
  EXPECT_NE(asText.out.find("Engines, worst first (1 capture of no known engine)"),
            std::string::npos)
      << asText.out;
  // One engine alone, and a period: its captures then, and their exit status.
  const ToolRun one =
      runInProcess({"--summary", "json", "--engine", "ENG-[0-9]", "--engine-is", "ENG-1", "--since",
                    "2026-12-22", files[0], files[1], files[2], files[3], files[4]});
  EXPECT_EQ(one.status, 0) << one.err;
  const nlohmann::json chosen = nlohmann::json::parse(one.out);
  EXPECT_EQ(chosen["totals"]["captures"], 1);
  EXPECT_EQ(chosen["period"]["sessions_outside"], 1);
  EXPECT_EQ(chosen["period"]["sessions_without_dated_start"], 0);
  // A choice that leaves nothing says so, its name shown, not obeyed.
  for (const std::vector<std::string>& nothing :
       {std::vector<std::string>{"--engine-is", "ENG-" + testing::kHostile[0]},
        std::vector<std::string>{"--since", "2030-01-01"}}) {
    std::vector<std::string> args = {"--summary", "--engine", "ENG-[0-9]"};
    args.insert(args.end(), nothing.begin(), nothing.end());
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun empty = runInProcess(args);
    EXPECT_EQ(empty.status, 1) << empty.err;
    EXPECT_NE(empty.err.find(nothing[0] == "--since" ? "no session began in the period"
                                                     : "no capture of the engine 'ENG-\\x1b[2J"),
              std::string::npos)
        << empty.err;
    EXPECT_EQ(testing::firstActiveByte(empty.err), std::string::npos) << empty.err;
  }
}

}  // namespace
}  // namespace bootrom_classify
