// The parts of the extension module _bootrom, each binding one side of the package.
#pragma once

#include <pybind11/pybind11.h>

namespace bootrom_python {

namespace py = pybind11;

void bindRecords(py::module_& m);  // Record, MessageType
void bindConsole(py::module_& m);  // Console
void bindRuns(py::module_& m);     // parse, and the tool's runs over files
void bindLive(py::module_& m);     // LiveReport's core
void bindFleetDb(py::module_& m);  // the ingest into a fleet database on a cluster

}  // namespace bootrom_python
