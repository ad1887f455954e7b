#include "sqlite_db.h"

#include <limits>

#include <sqlite3.h>

namespace bootrom_classify {

namespace {

[[noreturn]] void failWith(sqlite3* db, int code) {
  const int primary = code & 0xff;
  const std::string what = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw StoreError(what, primary == SQLITE_FULL || primary == SQLITE_IOERR);
}

}  // namespace

Statement::Statement(Statement&& other) noexcept : db(other.db), statement(other.statement) {
  other.statement = nullptr;
}

Statement::~Statement() { sqlite3_finalize(statement); }

void Statement::fail(int code) const { failWith(db, code); }

Statement& Statement::bind(int index, const std::string& text) {
  const int code = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
  if (code != SQLITE_OK) fail(code);
  return *this;
}

Statement& Statement::bind(int index, std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw StoreError("a count passes what the database holds (2^63 - 1)");
  }
  return bindInteger(index, static_cast<std::int64_t>(count));
}

Statement& Statement::bindInteger(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement, index, value);
  if (code != SQLITE_OK) fail(code);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
  const int code =
      value ? sqlite3_bind_double(statement, index, *value) : sqlite3_bind_null(statement, index);
  if (code != SQLITE_OK) fail(code);
  return *this;
}

void Statement::reset() {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

bool Statement::step() {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return true;
  reset();
  if (code != SQLITE_DONE) fail(code);
  return false;
}

void Statement::run() {
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
    throw StoreError(std::string("the column ") + sqlite3_column_name(statement, column) +
                     " is not text");
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::int64_t Statement::integer(int column) const {
  if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) {
    throw StoreError(std::string("the column ") + sqlite3_column_name(statement, column) +
                     " is not an integer");
  }
  return sqlite3_column_int64(statement, column);
}

std::uint64_t Statement::count(int column) const {
  const std::int64_t value = integer(column);
  if (value < 0) {
    throw StoreError(std::string("the column ") + sqlite3_column_name(statement, column) +
                     " holds a negative count");
  }
  return static_cast<std::uint64_t>(value);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

std::optional<double> Statement::real(int column) const {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
      return sqlite3_column_double(statement, column);
    default:
      throw StoreError(std::string("the column ") + sqlite3_column_name(statement, column) +
                       " is not a real number");
  }
}

SqliteDb::SqliteDb(const std::string& path, Mode mode, int busyMillis) {
  // No count of the memory SQLite holds: keeping it takes a lock around every allocation,
  // a tenth of the time of writing a fleet's rows. Set before the library starts.
  static const int noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(noMemoryCount);
  const int flags =
      mode == Mode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    const std::string what = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    db = nullptr;
    throw StoreError(what);
  }
  sqlite3_busy_timeout(db, busyMillis);
}

SqliteDb::~SqliteDb() {
  statements.clear();
  sqlite3_close(db);
}

Statement SqliteDb::prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (code != SQLITE_OK) failWith(db, code);
  return Statement(db, statement);
}

Statement& SqliteDb::cached(const std::string& sql) {
  auto found = statements.find(sql);
  if (found == statements.end()) found = statements.emplace(sql, prepare(sql)).first;
  // A statement left part-way by an exception starts again.
  found->second.reset();
  return found->second;
}

void SqliteDb::exec(const std::string& sql) {
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) failWith(db, code);
}

std::int64_t SqliteDb::lastRowId() const { return sqlite3_last_insert_rowid(db); }

}  // namespace bootrom_classify
