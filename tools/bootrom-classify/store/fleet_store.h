// The fleet in an SQLite database: each capture's share of the summary exactly as its
// CaptureSummary holds it (so that the summary made from the database is the summary of
// the captures), its sessions, uploads and error codes for analysts' queries, and the
// names it was met under. A capture is known by its content (SHA-256 and size): the same
// bytes under a second name are one capture, listed under the first name, the other kept
// as another name of it. The schema has a version (PRAGMA user_version); a database of a
// newer one is refused.
//
//   FleetStore store(path, FleetStore::Mode::Ingest);
//   if (auto known = store.known(name)) ...same size and time: skip...
//   { FleetStore::Batch batch(store); store.put(capture, facts); batch.commit(); }
//   FleetSummary fleet = store.read();
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet_summary.h"
#include "sqlite_db.h"

namespace bootrom_classify {

// The schema this build writes and reads.
inline constexpr int kStoreSchemaVersion = 1;

// The tables that hold a capture's rows, keyed by capture_id, its first column.
extern const char* const kCaptureTables[9];

// What the file system says of a capture under one name, and its content's digest.
struct CaptureFacts {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::string sha256;  // hex
};

class FleetStore {
 public:
  enum class Mode { Read, Ingest };
  // Ingest creates the file and its schema when it has none. Throws StoreError when the
  // file is not a fleet database, or one of a newer schema.
  FleetStore(const std::string& path, Mode mode);

  // One transaction: taken at once for writing (waiting for another ingest's), rolled
  // back unless committed.
  class Batch {
   public:
    explicit Batch(FleetStore& store);
    ~Batch();
    void commit();

   private:
    FleetStore& store;
    bool open = true;
  };

  // What the database knows of the capture of this name.
  std::optional<CaptureFacts> known(const std::string& name);
  // The name the capture of this content is listed under, if it is here.
  std::optional<std::string> listedNameOf(const std::string& sha256);
  // Adds the capture under its name, replacing what the name stood for; false when a
  // capture of its content was here, which the name is now another name of.
  bool put(const CaptureSummary& capture, const CaptureFacts& facts);
  // `name` is another name of the capture of facts.sha256, which is here.
  void addName(const std::string& name, const CaptureFacts& facts);
  // The same content under the same name, met with another modification time.
  void touch(const std::string& name, const CaptureFacts& facts);

  // The engine the capture listed or named so belongs to; empty: not known.
  void setEngine(const std::string& name, const std::optional<std::string>& engine);

  // The captures it holds; with `sessionRows`, each with its session rows
  // (keepSessionRows), from which a period's share is made.
  FleetSummary read(bool sessionRows = false);

  // What became of one name of a part's capture when it was taken in.
  struct Absorbed {
    enum class What { Added, Replaced, Unchanged, OtherName } what;
    std::string name;
    std::string listedAs;  // for OtherName: the name the capture is listed under
    bool damaged = false;
  };
  // Takes in the captures of the fleet database at `part` (one an ingest made of some of
  // the captures, elsewhere) as an ingest of those captures here would: in their order,
  // each under each of its names, with all their rows. The part is checked as a summary
  // read back is, and taken in one transaction. Throws StoreError.
  std::vector<Absorbed> absorb(const std::string& part);

  // At the end of an ingest: the indexes of analysts' queries, which an ingest into a
  // database without captures leaves to its end (and one cut short, to the next ingest).
  void makeQueryIndexes();

 private:
  void checkSchema(Mode mode);
  bool holdsNoCapture();
  void dropQueryIndexes();
  void dropName(const std::string& name);
  void deleteCapture(std::int64_t id);
  void putTables(std::int64_t id, const CaptureSummary& capture);
  void putRows(std::int64_t id, const CaptureSummary& capture);
  using ColumnLists = std::map<std::string, std::string>;  // by table
  Absorbed absorbName(const std::string& name, std::int64_t partId, bool damaged,
                      const ColumnLists& columns);

  std::unique_ptr<SqliteDb> db;
};

}  // namespace bootrom_classify
