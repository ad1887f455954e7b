// _bootrom, the compiled half of the Python package bootrom (python/bootrom/ is the other):
// the classifier and the tool's runs, each working without the GIL.
#include "py_bindings.h"

PYBIND11_MODULE(_bootrom, m) {
  m.doc() = "The boot-ROM console classifier and bootrom-classify's runs, for the bootrom package";
  bootrom_python::bindRecords(m);
  bootrom_python::bindConsole(m);
  bootrom_python::bindRuns(m);
#ifdef BOOTROM_FLEET_DB
  bootrom_python::bindFleetDb(m);
#endif
}
