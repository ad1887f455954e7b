// _bootrom, the compiled half of the Python package bootrom (python/bootrom/ is the other):
// the classifier and the tool's runs, each working without the GIL.
#include "build_version.h"
#include "py_bindings.h"

PYBIND11_MODULE(_bootrom, m) {
  m.doc() = "The boot-ROM console classifier and bootrom-classify's runs, for the bootrom package";
  // The tools' version, "1.1.0" or "1.1.0 (git 0123456789ab)": the package is theirs.
  m.attr("version_text") = kels_build::kVersionText;
  bootrom_python::bindRecords(m);
  bootrom_python::bindConsole(m);
  bootrom_python::bindRuns(m);
  bootrom_python::bindLive(m);
#ifdef BOOTROM_FLEET_DB
  bootrom_python::bindFleetDb(m);
#endif
}
