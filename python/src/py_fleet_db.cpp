// The ingest into a fleet database spread over a Dask cluster (bootrom/fleet_db.py): which
// inputs need reading, a part ingested on a worker, and the one writer that takes the parts
// in. Each call runs without the GIL; a database's trouble raises OSError with its words.
#include <pybind11/stl.h>

#include <sstream>
#include <stdexcept>

#include "fleet_database.h"
#include "py_bindings.h"
#include "py_records.h"
#include "quoted_name.h"

namespace bootrom_python {

using bootrom_classify::FleetPartRun;
using bootrom_classify::FleetWriter;

namespace {

std::vector<std::string> textsOf(const py::iterable& items) {
  std::vector<std::string> texts;
  for (const py::handle item : items) texts.push_back(bytesOf(item));
  return texts;
}

// `work` on `database` without the GIL, a failure of the database an OSError in the
// tool's words.
template <typename Work>
auto released(const std::string& database, const Work& work) -> decltype(work()) {
  try {
    const py::gil_scoped_release unlocked;
    return work();
  } catch (const std::runtime_error& e) {
    const std::string what =
        "cannot use the database " + bootrom_classify::quotedName(database) + ": " + e.what();
    PyErr_SetString(PyExc_OSError, what.c_str());
    throw py::error_already_set();
  }
}

py::tuple plan(const py::handle& database, const py::iterable& files, const py::iterable& folders) {
  const std::string db = bytesOf(database);
  const std::vector<std::string> fileList = textsOf(files), folderList = textsOf(folders);
  const auto planned =
      released(db, [&] { return bootrom_classify::planFleetIngest(db, fileList, folderList); });
  py::list toRead;
  for (const std::string& path : planned.toRead) toRead.append(py::bytes(path));
  return py::make_tuple(toRead, planned.unchanged, py::bytes(planned.messages), planned.ok);
}

py::tuple part(const py::handle& partPath, const py::iterable& paths, const py::handle& folder) {
  const std::string file = bytesOf(partPath);
  const std::vector<std::string> pathList = textsOf(paths);
  const std::string in = folder.is_none() ? std::string() : bytesOf(folder);
  const FleetPartRun run =
      released(file, [&] { return bootrom_classify::ingestFleetPart(file, pathList, in); });
  return py::make_tuple(py::bytes(run.messages), run.unreadable, run.ok);
}

}  // namespace

void bindFleetDb(py::module_& m) {
  m.def("fleet_db_plan", plan, py::arg("database"), py::arg("files"), py::arg("folders"));
  m.def("fleet_db_part", part, py::arg("part"), py::arg("paths"), py::arg("folder"));
  py::class_<FleetWriter>(m, "FleetWriter")
      .def(py::init([](const py::handle& database, std::uint64_t unchanged) {
             const std::string db = bytesOf(database);
             return released(db, [&] { return std::make_unique<FleetWriter>(db, unchanged); });
           }),
           py::arg("database"), py::arg("unchanged"))
      .def(
          "absorb",
          [](FleetWriter& writer, const py::handle& partPath, const py::handle& messages,
             std::uint64_t unreadable, bool ok) {
            const FleetPartRun run{bytesOf(messages), unreadable, ok};
            const std::string file = bytesOf(partPath);
            std::ostringstream err;
            released(file, [&] { writer.absorb(file, run, err); });
            return py::bytes(err.str());
          },
          py::arg("part"), py::arg("messages"), py::arg("unreadable"), py::arg("ok"))
      .def("finish", [](FleetWriter& writer) {
        std::ostringstream err;
        const int status = released(writer.database(), [&] { return writer.finish(err); });
        return py::make_tuple(status, py::bytes(err.str()));
      });
}

}  // namespace bootrom_python
