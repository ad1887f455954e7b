// A thin owner of an SQLite connection and its statements: every value bound as a
// parameter (never pasted into SQL), every failure an exception that words it, and
// columns read back checked, since a database file may come from anywhere.
//
//   SqliteDb db(path, SqliteDb::Mode::Create);
//   Statement insert = db.prepare("INSERT INTO t(a, b) VALUES (?, ?)");
//   insert.bind(1, name).bind(2, count).run();
//   Statement query = db.prepare("SELECT a, b FROM t");
//   while (query.step()) use(query.text(0), query.count(1));
//   db.cached("INSERT INTO t(a) VALUES (?)").bind(1, name).run();  // prepared once
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace bootrom_classify {

// What went wrong with the database, worded for a message ("database is locked", "the
// column ... is not a count"); `full` when the disk or the file's limit was reached.
struct StoreError : std::runtime_error {
  explicit StoreError(const std::string& what, bool full = false)
      : std::runtime_error(what), full(full) {}
  bool full;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& bind(int index, const std::string& text);
  Statement& bind(int index, std::uint64_t count);  // throws past 2^63 - 1
  Statement& bindInteger(int index, std::int64_t value);
  Statement& bind(int index, const std::optional<double>& value);  // empty: NULL
  // One row: true while there is one; resets the statement after the last.
  bool step();
  void run();  // steps to the end and resets, for statements without rows

  std::string text(int column) const;     // a TEXT column (throws on any other type)
  std::uint64_t count(int column) const;  // an INTEGER column at or above 0
  std::int64_t integer(int column) const;
  bool isNull(int column) const;
  // A REAL (or INTEGER) column, or NULL: empty (throws on others).
  std::optional<double> real(int column) const;

  void reset();  // back to its start, its bindings cleared

 private:
  [[noreturn]] void fail(int code) const;
  sqlite3* db;
  sqlite3_stmt* statement;
};

class SqliteDb {
 public:
  enum class Mode { Read, Create };
  // Waits up to `busyMillis` for another connection's lock rather than fail.
  SqliteDb(const std::string& path, Mode mode, int busyMillis);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  Statement prepare(const std::string& sql);
  // The statement of `sql`, prepared on its first use and kept with the connection, reset:
  // for what an ingest runs for every capture and row, where preparing is much of the cost.
  Statement& cached(const std::string& sql);
  void exec(const std::string& sql);  // SQL of our own, without parameters
  std::int64_t lastRowId() const;

 private:
  sqlite3* db = nullptr;
  std::unordered_map<std::string, Statement> statements;  // finalized before db is closed
};

}  // namespace bootrom_classify
