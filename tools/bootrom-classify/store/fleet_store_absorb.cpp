// Taking in a fleet database made elsewhere of some of the captures (a task of a run spread
// over machines): each capture's rows are copied in SQL, under an id of this database, so
// that the result is the database an ingest of the same captures here would have made.
#include <map>
#include <string>
#include <vector>

#include "fleet_store.h"

namespace bootrom_classify {

namespace {

// The columns of `table` here after its first (capture_id, or the captures' id), joined by
// commas: the part's are the same, its schema being this one.
std::string columnsAfterTheFirst(SqliteDb& db, const std::string& table) {
  Statement columns = db.prepare("SELECT name FROM main.pragma_table_info(?) ORDER BY cid");
  columns.bind(1, table);
  std::string list;
  bool first = true;
  while (columns.step()) {
    if (!first) list += (list.empty() ? "" : ", ") + columns.text(0);
    first = false;
  }
  return list;
}

// The part is detached again however the absorb ends.
class Attached {
 public:
  Attached(SqliteDb& db, const std::string& path) : db(db) {
    db.prepare("ATTACH DATABASE ? AS part").bind(1, path).run();
  }
  ~Attached() {
    try {
      db.exec("DETACH DATABASE part");
    } catch (const StoreError&) {
      // Detached with the connection at its end.
    }
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  SqliteDb& db;
};

}  // namespace

// One name of the part's capture `partId`, as the ingest decides for a capture it has read:
// the same content under a known name is that name's again, content listed under another
// name makes this one another name of it, and anything else is copied in as a capture.
FleetStore::Absorbed FleetStore::absorbName(const std::string& name, std::int64_t partId,
                                            bool damaged, const ColumnLists& columns) {
  Statement& facts = db->cached(
      "SELECT n.size, n.mtime_ns, c.sha256 FROM part.capture_names n JOIN part.captures c ON "
      "c.id = n.capture_id WHERE n.name = ?");
  facts.bind(1, name);
  if (!facts.step()) throw StoreError("a part names a capture it does not hold");
  const CaptureFacts mine{facts.count(0), facts.integer(1), facts.text(2)};
  facts.run();
  const std::optional<CaptureFacts> here = known(name);
  if (here && here->sha256 == mine.sha256) {
    touch(name, mine);
    return {Absorbed::What::Unchanged, name, "", false};
  }
  if (const std::optional<std::string> listed = listedNameOf(mine.sha256)) {
    addName(name, mine);
    return {Absorbed::What::OtherName, name, *listed, false};
  }
  dropName(name);
  const std::string& capture = columns.at("captures");
  db->cached("INSERT INTO captures(" + capture + ") SELECT " + capture +
             " FROM part.captures WHERE id = ?")
      .bindInteger(1, partId)
      .run();
  const std::int64_t id = db->lastRowId();
  for (const char* table : kCaptureTables) {
    const std::string& rest = columns.at(table);
    db->cached(std::string("INSERT INTO ") + table + "(capture_id, " + rest + ") SELECT ?, " +
               rest + " FROM part." + table + " WHERE capture_id = ? ORDER BY rowid")
        .bindInteger(1, id)
        .bindInteger(2, partId)
        .run();
  }
  addName(name, mine);
  return {here ? Absorbed::What::Replaced : Absorbed::What::Added, name, "", damaged};
}

std::vector<FleetStore::Absorbed> FleetStore::absorb(const std::string& part) {
  const Attached attached(*db, part);
  std::vector<std::pair<std::string, std::int64_t>> names;  // in the part's order
  std::vector<bool> damaged;
  {
    Statement query = db->prepare(
        "SELECT n.name, c.id, c.damaged FROM part.captures c JOIN part.capture_names n ON "
        "n.capture_id = c.id ORDER BY c.id, n.name <> c.name, n.name");
    while (query.step()) {
      names.emplace_back(query.text(0), query.integer(1));
      damaged.push_back(query.integer(2) != 0);
    }
    // Each capture under its own name first: one without it would be lost.
    Statement unnamed = db->prepare(
        "SELECT count(*) FROM part.captures c WHERE NOT EXISTS (SELECT 1 FROM "
        "part.capture_names n WHERE n.capture_id = c.id AND n.name = c.name)");
    unnamed.step();
    const bool lost = unnamed.integer(0) != 0;
    unnamed.run();
    if (lost) throw StoreError("a part lists a capture under a name it does not give it");
  }
  ColumnLists columns{{"captures", columnsAfterTheFirst(*db, "captures")}};
  for (const char* table : kCaptureTables) columns[table] = columnsAfterTheFirst(*db, table);
  std::vector<Absorbed> absorbed;
  Batch batch(*this);
  for (std::size_t i = 0; i < names.size(); ++i) {
    absorbed.push_back(absorbName(names[i].first, names[i].second, damaged[i], columns));
  }
  batch.commit();
  return absorbed;
}

}  // namespace bootrom_classify
