#include "fleet_store.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "checked_count.h"
#include "enum_names.h"
#include "period.h"

namespace bootrom_classify {

namespace {

// How long an ingest waits for another's transaction before it gives up.
constexpr int kBusyMillis = 60000;

// The captures' share of the summary (captures ... day_stats), then the rows analysts
// query (sessions, uploads, error_codes). Counts are INTEGER at or above 0; times are
// the capture's text, beside UTC epoch seconds (REAL) where the stamp has a date, and
// the kind of stamp ("dated", "time of day", "undated"; NULL: no stamp).
constexpr const char* kSchema = R"sql(
CREATE TABLE captures(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  sha256 TEXT NOT NULL UNIQUE,
  bytes INTEGER NOT NULL,
  crc32 INTEGER NOT NULL,
  lines INTEGER NOT NULL,
  records INTEGER NOT NULL,
  verdicts TEXT NOT NULL,
  first_time TEXT NOT NULL,
  last_time TEXT NOT NULL,
  unnamed_files INTEGER NOT NULL,
  unnamed_error_codes INTEGER NOT NULL,
  damaged INTEGER NOT NULL,
  engine TEXT);
CREATE TABLE capture_names(
  name TEXT PRIMARY KEY,
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL);
CREATE INDEX capture_names_by_capture ON capture_names(capture_id);
CREATE TABLE problems(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  seq INTEGER NOT NULL,
  message TEXT NOT NULL,
  PRIMARY KEY(capture_id, seq));
CREATE TABLE file_stats(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  path TEXT NOT NULL,
  uploads INTEGER NOT NULL,
  attempts INTEGER NOT NULL,
  first_try INTEGER NOT NULL,
  after_retry INTEGER NOT NULL,
  failed INTEGER NOT NULL,
  cut_off INTEGER NOT NULL,
  PRIMARY KEY(capture_id, path));
CREATE TABLE file_tries(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  path TEXT NOT NULL,
  tries INTEGER NOT NULL,
  successes INTEGER NOT NULL,
  PRIMARY KEY(capture_id, path, tries));
CREATE TABLE file_durations(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  path TEXT NOT NULL,
  ms INTEGER NOT NULL,
  successes INTEGER NOT NULL,
  PRIMARY KEY(capture_id, path, ms));
CREATE TABLE code_stats(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  code TEXT NOT NULL,
  sessions INTEGER NOT NULL,
  failed_sessions INTEGER NOT NULL,
  outside INTEGER NOT NULL,
  PRIMARY KEY(capture_id, code));
CREATE TABLE day_stats(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  day TEXT NOT NULL,
  sessions INTEGER NOT NULL,
  succeeded INTEGER NOT NULL,
  PRIMARY KEY(capture_id, day));
CREATE TABLE sessions(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  number INTEGER NOT NULL,
  verdict TEXT NOT NULL,
  start_line INTEGER NOT NULL,
  start_time TEXT NOT NULL,
  start_epoch REAL,
  start_kind TEXT,
  end_line INTEGER NOT NULL,
  end_time TEXT NOT NULL,
  end_epoch REAL,
  end_kind TEXT,
  seconds REAL,
  unlisted_files INTEGER NOT NULL,
  PRIMARY KEY(capture_id, number));
CREATE TABLE uploads(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  session INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  path TEXT NOT NULL,
  kind TEXT NOT NULL,
  outcome TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  seconds REAL,
  PRIMARY KEY(capture_id, session, seq));
CREATE TABLE error_codes(
  capture_id INTEGER NOT NULL REFERENCES captures(id),
  session INTEGER,
  seq INTEGER NOT NULL,
  code TEXT NOT NULL,
  detail TEXT NOT NULL,
  line INTEGER NOT NULL,
  time TEXT NOT NULL,
  epoch REAL,
  kind TEXT);
CREATE INDEX error_codes_by_capture ON error_codes(capture_id);
)sql";

// The indexes only analysts' queries use. An ingest into a database without captures makes
// them at its end, each in one sort, rather than keep them up to date row by row (a third of
// the time of writing a fleet's rows); an ingest cut short leaves them to the next one.
struct Index {
  const char* name;
  const char* on;
};
const Index kQueryIndexes[] = {{"captures_by_engine", "captures(engine)"},
                               {"sessions_by_start", "sessions(start_epoch)"},
                               {"uploads_by_path", "uploads(path)"}};

}  // namespace

// The tables that hold a capture's rows, keyed by capture_id.
const char* const kCaptureTables[] = {"problems",       "file_stats", "file_tries",
                                      "file_durations", "code_stats", "day_stats",
                                      "sessions",       "uploads",    "error_codes"};

namespace {

constexpr char kVerdictLetters[] = {'s', 'f', 'i', 'p'};  // in the order of kVerdicts

std::string verdictLetters(const std::vector<Verdict>& verdicts) {
  std::string letters;
  for (const Verdict verdict : verdicts) letters += kVerdictLetters[static_cast<int>(verdict)];
  return letters;
}

Verdict verdictNamed(const std::string& name) {
  for (const Verdict verdict : kVerdicts) {
    if (name == verdictName(verdict)) return verdict;
  }
  throw StoreError("a session's verdict is none");
}

std::vector<Verdict> verdictsOf(const std::string& letters) {
  std::vector<Verdict> verdicts;
  for (const char letter : letters) {
    bool known = false;
    for (const Verdict verdict : kVerdicts) {
      if (kVerdictLetters[static_cast<int>(verdict)] != letter) continue;
      verdicts.push_back(verdict);
      known = true;
    }
    if (!known) throw StoreError("a capture's verdicts hold a letter that is no verdict");
  }
  return verdicts;
}

void bindTime(Statement& statement, int first, const RowTime& time) {
  statement.bind(first, time.line).bind(first + 1, time.text).bind(first + 2, time.epoch);
  if (time.kind == StampKind::None) {
    statement.bind(first + 3, std::optional<double>());
  } else {
    statement.bind(first + 3, std::string(stampKindName(time.kind)));
  }
}

// The rows of one table inserted up to kRowsAtOnce to a statement: stepping a statement
// for every narrow row cost about as much as SQLite's own work of inserting it. The
// statement selects its rows from a list of values cut by a LIMIT, so that the rows of a
// statement not filled (bound NULL) are never inserted.
//
//   RowsAtOnce rows(db, "uploads", 8);
//   for (...) { const int at = rows.next(); statement(rows).bindInteger(at + 1, id)...; }
//   rows.flush();
class RowsAtOnce {
 public:
  static constexpr int kRowsAtOnce = 32;
  RowsAtOnce(SqliteDb& db, const std::string& table, int columns)
      : columns(columns), statement(db.cached(sqlOf(table, columns))) {}
  // The index before the next row's first value; runs the statement when it is full.
  int next() {
    if (rows == kRowsAtOnce) flush();
    return columns * rows++;
  }
  void flush() {
    if (rows == 0) return;
    statement.bindInteger(columns * kRowsAtOnce + 1, rows).run();
    rows = 0;
  }
  Statement& values() { return statement; }

 private:
  static std::string sqlOf(const std::string& table, int columns) {
    std::string row = "(?";
    for (int c = 1; c < columns; ++c) row += ", ?";
    row += ")";
    std::string sql = "INSERT INTO " + table + " SELECT * FROM (VALUES " + row;
    for (int r = 1; r < kRowsAtOnce; ++r) sql += ", " + row;
    return sql + ") LIMIT ?";
  }
  const int columns;
  Statement& statement;
  int rows = 0;
};

// The statements that read a capture's tables back, prepared once for all captures.
struct CaptureTables {
  explicit CaptureTables(SqliteDb& db)
      : problems(db.prepare("SELECT message FROM problems WHERE capture_id = ? ORDER BY seq")),
        files(db.prepare("SELECT path, uploads, attempts, first_try, after_retry, failed, "
                         "cut_off FROM file_stats WHERE capture_id = ?")),
        tries(db.prepare("SELECT path, tries, successes FROM file_tries WHERE capture_id = ?")),
        durations(
            db.prepare("SELECT path, ms, successes FROM file_durations WHERE capture_id = ?")),
        codes(db.prepare("SELECT code, sessions, failed_sessions, outside FROM code_stats "
                         "WHERE capture_id = ?")),
        days(db.prepare("SELECT day, sessions, succeeded FROM day_stats WHERE capture_id = ?")),
        // The tables by day and the epochs beside the first and last times come from the
        // sessions' rows, which hold each upload and code with its session's start.
        fileDays(
            db.prepare("SELECT s.start_epoch, u.path, u.outcome FROM uploads u JOIN sessions s ON "
                       "s.capture_id = u.capture_id AND s.number = u.session "
                       "WHERE u.capture_id = ? AND s.start_epoch IS NOT NULL")),
        codeDays(db.prepare(
            "SELECT DISTINCT s.number, s.start_epoch, e.code FROM error_codes e JOIN sessions s "
            "ON s.capture_id = e.capture_id AND s.number = e.session "
            "WHERE e.capture_id = ? AND s.start_epoch IS NOT NULL")),
        firstEpoch(db.prepare("SELECT start_epoch FROM sessions WHERE capture_id = ? AND "
                              "start_time <> '' ORDER BY number LIMIT 1")),
        lastEpoch(db.prepare("SELECT end_epoch FROM sessions WHERE capture_id = ? AND "
                             "end_time <> '' ORDER BY number DESC LIMIT 1")) {}

  void readInto(std::int64_t id, CaptureSummary& capture) {
    problems.bindInteger(1, id);
    while (problems.step()) capture.problems.push_back(problems.text(0));
    files.bindInteger(1, id);
    while (files.step()) {
      UploadStats& s = capture.files[files.text(0)];
      s.uploads = files.count(1);
      s.attempts = files.count(2);
      s.firstTry = files.count(3);
      s.afterRetry = files.count(4);
      s.failed = files.count(5);
      s.cutOff = files.count(6);
    }
    tries.bindInteger(1, id);
    while (tries.step())
      capture.files[tries.text(0)].triesOfSuccesses[tries.count(1)] = tries.count(2);
    durations.bindInteger(1, id);
    while (durations.step()) {
      capture.files[durations.text(0)].durationsMs[durations.integer(1)] = durations.count(2);
    }
    codes.bindInteger(1, id);
    while (codes.step()) {
      capture.codes[codes.text(0)] = {codes.count(1), codes.count(2), codes.count(3)};
    }
    days.bindInteger(1, id);
    while (days.step()) capture.days[days.text(0)] = {days.count(1), days.count(2)};
    readDayTables(id, capture);
  }

  void readDayTables(std::int64_t id, CaptureSummary& capture) {
    const std::string failed = outcomeName(Outcome::Failed);
    fileDays.bindInteger(1, id);
    while (fileDays.step()) {
      const std::string day = dayTextOf(*fileDays.real(0));
      if (day.empty()) continue;
      FileDayStats& stats = capture.byDay.files[{day, fileDays.text(1)}];
      addCount(stats.uploads, 1);
      if (fileDays.text(2) == failed) addCount(stats.failed, 1);
    }
    codeDays.bindInteger(1, id);
    while (codeDays.step()) {
      const std::string day = dayTextOf(*codeDays.real(1));
      if (!day.empty()) addCount(capture.byDay.codes[{day, codeDays.text(2)}], 1);
    }
    const auto epochOf = [id](Statement& statement) {
      statement.bindInteger(1, id);
      std::optional<double> epoch;
      while (statement.step()) epoch = statement.real(0);
      return epoch;
    };
    capture.firstEpoch = epochOf(firstEpoch);
    capture.lastEpoch = epochOf(lastEpoch);
  }

  Statement problems, files, tries, durations, codes, days, fileDays, codeDays, firstEpoch,
      lastEpoch;
};

// A name the model gives one of an enumeration's values, as a column holds it.
template <typename Enum, std::size_t N>
Enum named(const Enum (&values)[N], const char* (*name)(Enum), const std::string& text,
           const char* what) {
  for (const Enum value : values) {
    if (text == name(value)) return value;
  }
  throw StoreError(std::string("a ") + what + " is none this tool writes");
}

constexpr Outcome kOutcomes[] = {Outcome::Ok, Outcome::Failed, Outcome::Incomplete};
constexpr FileKind kFileKinds[] = {FileKind::Upload, FileKind::Bootrom, FileKind::Unannounced};
constexpr StampKind kStampKinds[] = {StampKind::Dated, StampKind::TimeOfDay, StampKind::Undated};

// Columns line, text, epoch, kind from `first` on, as bindTime wrote them.
RowTime timeFrom(const Statement& row, int first) {
  RowTime time;
  time.line = row.count(first);
  time.text = row.text(first + 1);
  if (!row.isNull(first + 3))
    time.kind = named(kStampKinds, stampKindName, row.text(first + 3), "kind of time stamp");
  if (time.kind == StampKind::Dated) {
    if (row.isNull(first + 2)) throw StoreError("a dated time has no epoch");
    time.epoch = row.real(first + 2);
    if (!std::isfinite(*time.epoch)) throw StoreError("an epoch is not a number");
  }
  return time;
}

std::optional<double> secondsFrom(const Statement& row, int column) {
  const std::optional<double> seconds = row.real(column);
  if (!seconds) return std::nullopt;
  if (!(*seconds >= 0 && *seconds < 1e12)) throw StoreError("a duration is no number of seconds");
  return seconds;
}

// The statements that read a capture's session rows back.
struct SessionTables {
  explicit SessionTables(SqliteDb& db)
      : sessions(db.prepare(
            "SELECT number, verdict, start_line, start_time, start_epoch, start_kind, end_line, "
            "end_time, end_epoch, end_kind, seconds, unlisted_files FROM sessions "
            "WHERE capture_id = ? ORDER BY number")),
        uploads(db.prepare("SELECT session, path, kind, outcome, attempts, seconds FROM uploads "
                           "WHERE capture_id = ? ORDER BY session, seq")),
        codes(db.prepare("SELECT session, code, detail, line, time, epoch, kind FROM error_codes "
                         "WHERE capture_id = ? AND session IS NOT NULL ORDER BY seq")) {}

  void readInto(std::int64_t id, CaptureSummary& capture) {
    capture.keepSessionRows = true;
    std::map<std::uint64_t, std::size_t> byNumber;
    sessions.bindInteger(1, id);
    while (sessions.step()) {
      SessionRow row;
      row.number = sessions.count(0);
      row.verdict = named(kVerdicts, verdictName, sessions.text(1), "session's verdict");
      row.start = timeFrom(sessions, 2);
      row.end = timeFrom(sessions, 6);
      row.seconds = secondsFrom(sessions, 10);
      row.unlistedFiles = sessions.count(11);
      byNumber[row.number] = capture.sessionRows.size();
      capture.sessionRows.push_back(std::move(row));
    }
    const auto sessionOf = [&](const Statement& row) -> SessionRow& {
      const auto found = byNumber.find(row.count(0));
      if (found == byNumber.end()) throw StoreError("a row names a session its capture lacks");
      return capture.sessionRows[found->second];
    };
    uploads.bindInteger(1, id);
    while (uploads.step()) {
      UploadRow upload;
      upload.path = uploads.text(1);
      upload.kind = named(kFileKinds, fileKindName, uploads.text(2), "kind of upload");
      upload.outcome = named(kOutcomes, outcomeName, uploads.text(3), "upload's outcome");
      upload.attempts = uploads.count(4);
      if (upload.attempts == 0) throw StoreError("an upload of no attempt");
      upload.seconds = secondsFrom(uploads, 5);
      sessionOf(uploads).uploads.push_back(std::move(upload));
    }
    codes.bindInteger(1, id);
    while (codes.step()) {
      SessionCodeRow code{codes.text(1), codes.text(2), timeFrom(codes, 3)};
      sessionOf(codes).codes.push_back(std::move(code));
    }
  }

  Statement sessions, uploads, codes;
};

}  // namespace

FleetStore::FleetStore(const std::string& path, Mode mode)
    : db(std::make_unique<SqliteDb>(
          path, mode == Mode::Read ? SqliteDb::Mode::Read : SqliteDb::Mode::Create, kBusyMillis)) {
  // Taken for writing when it may make the schema, so that two ingests that begin on a new
  // file at once make it once, and each sees it whole.
  db->exec(mode == Mode::Read ? "BEGIN" : "BEGIN IMMEDIATE");
  try {
    checkSchema(mode);
    if (mode == Mode::Ingest && holdsNoCapture()) dropQueryIndexes();
    db->exec("COMMIT");
  } catch (...) {
    try {
      db->exec("ROLLBACK");
    } catch (const StoreError&) {
      // A failed commit (a full disk) has rolled back already: its error is the one told.
    }
    throw;
  }
}

void FleetStore::checkSchema(Mode mode) {
  Statement version = db->prepare("PRAGMA user_version");
  version.step();
  const std::int64_t found = version.integer(0);
  version.run();
  if (found > kStoreSchemaVersion) {
    throw StoreError("it was made by a newer bootrom-classify (schema " + std::to_string(found) +
                     "; this one knows " + std::to_string(kStoreSchemaVersion) + ")");
  }
  if (found == kStoreSchemaVersion) return;
  Statement tables = db->prepare("SELECT count(*) FROM sqlite_master");
  tables.step();
  const bool empty = tables.integer(0) == 0;
  tables.run();
  if (!empty || found != 0) throw StoreError("it is not a fleet database");
  if (mode == Mode::Read) throw StoreError("it holds no fleet yet");
  db->exec(kSchema);
  db->exec("PRAGMA user_version = " + std::to_string(kStoreSchemaVersion));
}

bool FleetStore::holdsNoCapture() {
  Statement& any = db->cached("SELECT EXISTS(SELECT 1 FROM captures)");
  any.step();
  const bool none = any.integer(0) == 0;
  any.run();
  return none;
}

void FleetStore::dropQueryIndexes() {
  for (const Index& index : kQueryIndexes)
    db->exec(std::string("DROP INDEX IF EXISTS ") + index.name);
}

void FleetStore::makeQueryIndexes() {
  Batch batch(*this);
  for (const Index& index : kQueryIndexes) {
    db->exec(std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON " + index.on);
  }
  batch.commit();
}

FleetStore::Batch::Batch(FleetStore& store) : store(store) { store.db->exec("BEGIN IMMEDIATE"); }

FleetStore::Batch::~Batch() {
  if (!open) return;
  try {
    store.db->exec("ROLLBACK");
  } catch (const StoreError&) {
    // A failed statement may have rolled the transaction back already.
  }
}

void FleetStore::Batch::commit() {
  store.db->exec("COMMIT");
  open = false;
}

std::optional<CaptureFacts> FleetStore::known(const std::string& name) {
  Statement& query = db->cached(
      "SELECT n.size, n.mtime_ns, c.sha256 FROM capture_names n JOIN captures c "
      "ON c.id = n.capture_id WHERE n.name = ?");
  query.bind(1, name);
  if (!query.step()) return std::nullopt;
  CaptureFacts facts{query.count(0), query.integer(1), query.text(2)};
  query.run();
  return facts;
}

std::optional<std::string> FleetStore::listedNameOf(const std::string& sha256) {
  Statement& query = db->cached("SELECT name FROM captures WHERE sha256 = ?");
  query.bind(1, sha256);
  if (!query.step()) return std::nullopt;
  std::string name = query.text(0);
  query.run();
  return name;
}

void FleetStore::deleteCapture(std::int64_t id) {
  for (const char* table : kCaptureTables) {
    db->cached(std::string("DELETE FROM ") + table + " WHERE capture_id = ?")
        .bindInteger(1, id)
        .run();
  }
  db->cached("DELETE FROM captures WHERE id = ?").bindInteger(1, id).run();
}

// The name stands for nothing now: its capture goes when it has no other name, and is
// listed under another of its names when it was listed under this one.
void FleetStore::dropName(const std::string& name) {
  Statement& query = db->cached("SELECT capture_id FROM capture_names WHERE name = ?");
  query.bind(1, name);
  if (!query.step()) return;
  const std::int64_t id = query.integer(0);
  query.run();
  db->cached("DELETE FROM capture_names WHERE name = ?").bind(1, name).run();
  Statement& other = db->cached("SELECT min(name) FROM capture_names WHERE capture_id = ?");
  other.bindInteger(1, id);
  other.step();
  if (other.isNull(0)) {
    other.run();
    deleteCapture(id);
    return;
  }
  const std::string next = other.text(0);
  other.run();
  db->cached("UPDATE captures SET name = ? WHERE id = ? AND name = ?")
      .bind(1, next)
      .bindInteger(2, id)
      .bind(3, name)
      .run();
}

void FleetStore::addName(const std::string& name, const CaptureFacts& facts) {
  dropName(name);
  db->cached(
        "INSERT INTO capture_names(name, capture_id, size, mtime_ns) "
        "SELECT ?, id, ?, ? FROM captures WHERE sha256 = ?")
      .bind(1, name)
      .bind(2, facts.size)
      .bindInteger(3, facts.mtimeNs)
      .bind(4, facts.sha256)
      .run();
}

void FleetStore::setEngine(const std::string& name, const std::optional<std::string>& engine) {
  Statement& update = db->cached(
      "UPDATE captures SET engine = ? WHERE id = (SELECT capture_id FROM capture_names WHERE "
      "name = ?)");
  if (engine) {
    update.bind(1, *engine);
  } else {
    update.bind(1, std::optional<double>());
  }
  update.bind(2, name).run();
}

void FleetStore::touch(const std::string& name, const CaptureFacts& facts) {
  db->cached("UPDATE capture_names SET size = ?, mtime_ns = ? WHERE name = ?")
      .bind(1, facts.size)
      .bindInteger(2, facts.mtimeNs)
      .bind(3, name)
      .run();
}

// What a capture's summary holds, in the tables the summary is read back from.
void FleetStore::putTables(std::int64_t id, const CaptureSummary& capture) {
  Statement& problem = db->cached("INSERT INTO problems VALUES (?, ?, ?)");
  for (std::size_t i = 0; i < capture.problems.size(); ++i) {
    problem.bindInteger(1, id).bind(2, std::uint64_t{i}).bind(3, capture.problems[i]).run();
  }
  Statement& file = db->cached("INSERT INTO file_stats VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  RowsAtOnce tries(*db, "file_tries", 4);
  RowsAtOnce durations(*db, "file_durations", 4);
  for (const auto& [path, s] : capture.files) {
    file.bindInteger(1, id).bind(2, path).bind(3, s.uploads).bind(4, s.attempts);
    file.bind(5, s.firstTry).bind(6, s.afterRetry).bind(7, s.failed).bind(8, s.cutOff).run();
    for (const auto& [n, count] : s.triesOfSuccesses) {
      const int at = tries.next();
      tries.values().bindInteger(at + 1, id).bind(at + 2, path).bind(at + 3, n).bind(at + 4, count);
    }
    for (const auto& [ms, count] : s.durationsMs) {
      const int at = durations.next();
      durations.values().bindInteger(at + 1, id).bind(at + 2, path).bindInteger(at + 3, ms);
      durations.values().bind(at + 4, count);
    }
  }
  tries.flush();
  durations.flush();
  Statement& code = db->cached("INSERT INTO code_stats VALUES (?, ?, ?, ?, ?)");
  for (const auto& [name, s] : capture.codes) {
    code.bindInteger(1, id).bind(2, name).bind(3, s.sessions).bind(4, s.failedSessions);
    code.bind(5, s.outside).run();
  }
  Statement& day = db->cached("INSERT INTO day_stats VALUES (?, ?, ?, ?)");
  for (const auto& [name, s] : capture.days) {
    day.bindInteger(1, id).bind(2, name).bind(3, s.sessions).bind(4, s.succeeded).run();
  }
}

// The rows analysts query: sessions, their uploads, the error codes.
void FleetStore::putRows(std::int64_t id, const CaptureSummary& capture) {
  RowsAtOnce sessions(*db, "sessions", 13);
  RowsAtOnce uploads(*db, "uploads", 8);
  Statement& error = db->cached("INSERT INTO error_codes VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  std::uint64_t errorSeq = 0;
  const auto addCodes = [&](const std::vector<SessionCodeRow>& codes,
                            std::optional<std::uint64_t> number) {
    for (const SessionCodeRow& row : codes) {
      error.bindInteger(1, id);
      if (number) {
        error.bind(2, *number);
      } else {
        error.bind(2, std::optional<double>());
      }
      error.bind(3, errorSeq++).bind(4, row.code).bind(5, row.detail);
      bindTime(error, 6, row.at);
      error.run();
    }
  };
  addCodes(capture.outsideCodeRows, std::nullopt);
  for (const SessionRow& row : capture.sessionRows) {
    const int at = sessions.next();
    Statement& session = sessions.values();
    session.bindInteger(at + 1, id).bind(at + 2, row.number);
    session.bind(at + 3, std::string(verdictName(row.verdict)));
    bindTime(session, at + 4, row.start);
    bindTime(session, at + 8, row.end);
    session.bind(at + 12, row.seconds).bind(at + 13, row.unlistedFiles);
    for (std::size_t i = 0; i < row.uploads.size(); ++i) {
      const UploadRow& u = row.uploads[i];
      const int at = uploads.next();
      Statement& upload = uploads.values();
      upload.bindInteger(at + 1, id).bind(at + 2, row.number).bind(at + 3, std::uint64_t{i});
      upload.bind(at + 4, u.path)
          .bind(at + 5, std::string(fileKindName(u.kind)))
          .bind(at + 6, std::string(outcomeName(u.outcome)))
          .bind(at + 7, u.attempts)
          .bind(at + 8, u.seconds);
    }
    addCodes(row.codes, row.number);
  }
  sessions.flush();
  uploads.flush();
}

bool FleetStore::put(const CaptureSummary& capture, const CaptureFacts& facts) {
  dropName(capture.name);
  // The same content under another name, ingested meanwhile: one capture.
  if (listedNameOf(facts.sha256)) {
    addName(capture.name, facts);
    return false;
  }
  db->cached(
        "INSERT INTO captures(name, sha256, bytes, crc32, lines, records, verdicts, first_time, "
        "last_time, unnamed_files, unnamed_error_codes, damaged) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, capture.name)
      .bind(2, facts.sha256)
      .bind(3, capture.content.bytes)
      .bind(4, std::uint64_t{capture.content.crc32})
      .bind(5, capture.lines)
      .bind(6, capture.records)
      .bind(7, verdictLetters(capture.verdicts))
      .bind(8, capture.firstTime)
      .bind(9, capture.lastTime)
      .bind(10, capture.unnamedFiles)
      .bind(11, capture.unnamedErrorCodes)
      .bindInteger(12, capture.problems.empty() ? 0 : 1)
      .run();
  const std::int64_t id = db->lastRowId();
  addName(capture.name, facts);

  putTables(id, capture);
  putRows(id, capture);
  return true;
}

FleetSummary FleetStore::read(bool sessionRows) {
  FleetSummary fleet;
  Statement captures = db->prepare(
      "SELECT id, name, bytes, crc32, lines, records, verdicts, first_time, last_time, "
      "unnamed_files, unnamed_error_codes, engine FROM captures ORDER BY id");
  CaptureTables tables(*db);
  std::optional<SessionTables> rows;
  if (sessionRows) rows.emplace(*db);
  // As the summary of the capture keeps it: the last of the latest dated starts.
  Statement latest = db->prepare(
      "SELECT start_epoch, verdict FROM sessions WHERE capture_id = ? AND start_kind = 'dated' "
      "AND start_epoch IS NOT NULL ORDER BY start_epoch DESC, number DESC LIMIT 1");
  std::uint64_t total = 0;
  while (captures.step()) {
    const std::int64_t id = captures.integer(0);
    CaptureSummary capture;
    capture.name = captures.text(1);
    capture.content.bytes = captures.count(2);
    const std::uint64_t crc = captures.count(3);
    if (crc > 0xffffffffu) throw StoreError("a capture's CRC-32 passes 32 bits");
    capture.content.crc32 = static_cast<std::uint32_t>(crc);
    capture.lines = captures.count(4);
    capture.records = captures.count(5);
    capture.verdicts = verdictsOf(captures.text(6));
    capture.firstTime = captures.text(7);
    capture.lastTime = captures.text(8);
    capture.unnamedFiles = captures.count(9);
    capture.unnamedErrorCodes = captures.count(10);
    if (!captures.isNull(11)) {
      capture.engine = captures.text(11);
      latest.bindInteger(1, id);
      if (latest.step()) {
        const std::optional<double> start = latest.real(0);
        const std::optional<std::int64_t> ms = start ? epochMillis(*start) : std::nullopt;
        if (!ms) throw StoreError("a session's start_epoch is no moment");
        capture.latestDated = DatedVerdict{*ms, verdictNamed(latest.text(1))};
        latest.run();
      }
    }
    tables.readInto(id, capture);
    if (rows) rows->readInto(id, capture);
    try {
      addCount(total, countTotal(capture));
    } catch (const CountOverflow& e) {
      throw StoreError(std::string("the ") + e.what() + ", with the captures before it");
    }
    if (fleet.add(std::move(capture)) != nullptr) {
      throw StoreError("two captures are listed under one name");
    }
  }
  return fleet;
}

}  // namespace bootrom_classify
