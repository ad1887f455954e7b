// Fuzzed fleet databases through --summary --db, in-process. Each input is a list of
// edits to a sound database made once from a few captures: values of any type put into
// any column of any row (bound, as an ingest binds them), rows deleted, or bytes of the
// file itself overwritten. A finding is a crash, a sanitizer report, an exit status
// outside the documented ones, or a summary accepted that is not valid JSON or that does
// not merge to itself byte for byte. The same database is then taken in as a part of a
// fleet ingested on a cluster: a part the reader refuses must be refused with nothing of
// it written, and one taken in must give a database of the same summary.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "classify_tool.h"
#include "fleet_database.h"
#include "mav_control.h"
#include "summary_merge.h"

namespace {

namespace fs = std::filesystem;

const char* const kTables[] = {"captures",   "capture_names",  "problems",   "file_stats",
                               "file_tries", "file_durations", "code_stats", "day_stats",
                               "sessions",   "uploads",        "error_codes"};

struct Run {
  int status;
  std::string out, err;
};

Run tool(std::vector<std::string> args) {
  args.insert(args.begin(), "bootrom-classify");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = bootrom_classify::runClassifyTool(static_cast<int>(argv.size()), argv.data(),
                                                       stdin, out, err, {});
  return {status, out.str(), err.str()};
}

const fs::path& place() {
  static const fs::path folder = [] {
    const fs::path at = fs::temp_directory_path() / ("db-fuzz-" + std::to_string(getpid()));
    fs::create_directories(at);
    return at;
  }();
  return folder;
}

// The sound database the edits start from, as bytes.
const std::string& templateBytes() {
  static const std::string bytes = [] {
    const fs::path db = place() / "template.sqlite";
    const std::string captures[] = {
        std::string("2026-12-22T10:00:01.000Z DLM,Download Mode Version 3.14\n") +
            "2026-12-22T10:00:02.000Z DLM,///Upload '/fw/main.bin'. Do not cut power.///\n" +
            "2026-12-22T10:00:04.500Z DLM,[main.bin] Upgrading complete\n",
        std::string("ECODE,E1203,7,watchdog\nDLM,Download Mode Version 3.14\n") +
            "DLM,///Upload '/fw/ui.bin'. Do not cut power.///\nDLM,[/fw/ui.bin /Upload] NG!\n" +
            "ECODE,E4411,2,flash write\n",
        std::string("10:00:01.000 DLM,Download Mode Version 3.14\n") +
            "10:00:02.000 DLM,///Upload 'fonts.pkg'. Do not cut power.///\n"};
    std::vector<std::string> args = {"--db", db.string(), "--engine", "capture-[0-9]"};
    for (std::size_t i = 0; i < std::size(captures); ++i) {
      const fs::path file = place() / ("capture-" + std::to_string(i) + ".log");
      std::ofstream(file, std::ios::binary) << captures[i];
      args.push_back(file.string());
    }
    if (tool(args).status != 0) std::abort();
    std::ifstream in(db, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// Reads the edits from the input, a few bytes each, and makes them.
class Edits {
 public:
  Edits(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

  void apply(const std::string& path) {
    std::string bytes = templateBytes();
    // First the file's own bytes: an offset (two bytes, scaled) and a value, while the
    // first byte of a group says so.
    while (at + 3 < size && (data[at] & 0x80) != 0) {
      const std::size_t offset = ((data[at + 1] << 8 | data[at + 2]) * 7) % bytes.size();
      bytes[offset] = static_cast<char>(data[at + 3]);
      at += 4;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
      while (at + 3 < size) edit(db);
    }
    sqlite3_close(db);
  }

 private:
  std::uint8_t next() { return at < size ? data[at++] : 0; }

  void edit(sqlite3* db) {
    const std::string table = kTables[next() % std::size(kTables)];
    const int column = next() % 16;
    const int row = next() % 4 + 1;
    const int kind = next() % 6;
    sqlite3_stmt* names = nullptr;
    std::vector<std::string> columns;
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &names, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(names) == SQLITE_ROW) {
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 1)));
      }
    }
    sqlite3_finalize(names);
    if (columns.empty()) return;
    const std::string sql = kind == 5
                                ? "DELETE FROM " + table + " WHERE rowid = ?2"
                                : "UPDATE " + table + " SET " + columns[column % columns.size()] +
                                      " = ?1 WHERE rowid = ?2";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return;
    std::int64_t number = 0;
    for (int i = 0; i < 8; ++i) number = number << 8 | next();
    const std::size_t length = std::min<std::size_t>(next() % 32, size - std::min(at, size));
    const std::string text(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (kind == 0) sqlite3_bind_int64(statement, 1, number);
    if (kind == 1) sqlite3_bind_double(statement, 1, static_cast<double>(number) / 3.0);
    if (kind == 2)
      sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(length), SQLITE_TRANSIENT);
    if (kind == 3)
      sqlite3_bind_blob(statement, 1, text.data(), static_cast<int>(length), SQLITE_TRANSIENT);
    if (kind == 4) sqlite3_bind_null(statement, 1);
    sqlite3_bind_int(statement, 2, row);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
  }

  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

[[noreturn]] void finding(const std::string& what, const Run& run) {
  std::fprintf(stderr, "finding: %s\nexit %d\nstderr:\n%s\n", what.c_str(), run.status,
               run.err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mav::setOutput("off");
  templateBytes();
  return 0;
}

// The fuzzed database taken in as a part by the writer of a spread ingest.
void absorbAsPart(const std::string& part, const Run& read) {
  const std::string fleet = (place() / "fleet.sqlite").string();
  fs::remove(fleet);
  bool taken = true;
  try {
    bootrom_classify::FleetWriter writer(fleet, 0);
    std::ostringstream err;
    writer.absorb(part, {}, err);
    writer.finish(err);
  } catch (const std::runtime_error&) {
    taken = false;
  }
  const Run after = tool({"--summary", "json", "--db", fleet});
  if (read.status == 2) {
    if (taken) finding("a part the reader refuses taken in", read);
    if (after.status == 2 || after.out.find("\"captures\": []") == std::string::npos) {
      finding("a refused part that left something of it behind", after);
    }
  } else if (taken && after.out != read.out) {
    // A part may be refused for more than the reader looks at (its digests, its names).
    finding("a part taken in as another summary", after);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (place() / "fuzzed.sqlite").string();
  Edits(data, size).apply(path);
  const Run run = tool({"--summary", "json", "--db", path});
  if (run.status < 0 || run.status > 5) finding("an exit status outside 0 to 5", run);
  absorbAsPart(path, run);
  if (run.status == 2) {
    if (!run.out.empty()) finding("a refused database with a summary written", run);
    return 0;
  }
  if (!nlohmann::json::accept(run.out)) finding("a summary that is not JSON", run);
  std::ostringstream again, err;
  bootrom_classify::mergeSummaryTexts({run.out}, {"fuzzed"}, again, err);
  if (again.str() != run.out) finding("a summary that does not merge to itself", run);
  // A period's summary is made from the session rows.
  const Run period = tool({"--summary", "json", "--db", path, "--since", "2026-12-22"});
  if (period.status < 0 || period.status > 5) finding("an exit status outside 0 to 5", period);
  if (period.status != 2 && !nlohmann::json::accept(period.out))
    finding("a period's summary that is not JSON", period);
  if (period.status == 2 && !period.out.empty())
    finding("a refused database with a period's summary written", period);
  return 0;
}
