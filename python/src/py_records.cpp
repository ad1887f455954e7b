#include "py_records.h"

#include <pybind11/stl.h>

#include <utility>

#include "bootrom.h"
#include "py_bindings.h"

namespace bootrom_python {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;

namespace {

// The enumerators' names carry the C++ enum's name in front; Python's enum has its own.
constexpr std::string_view kEnumPrefix = "MessageType_";

py::object optionalText(const std::optional<std::string>& text) {
  return text ? py::object(pythonText(*text)) : py::object(py::none());
}

py::list submatchList(const Record& r) {
  py::list texts;
  for (const std::string& s : r.submatches) texts.append(pythonText(s));
  return texts;
}

std::string recordRepr(const Record& r) {
  std::string text = "Record(" + Bootrom::typeName(r.type);
  if (r.line) text += ", line=" + std::to_string(*r.line);
  text += ", submatches=" + py::repr(submatchList(r)).cast<std::string>();
  if (r.succeeded) text += ", succeeded";
  if (r.failed) text += ", failed";
  return text + ")";
}

bool sameRecord(const Record& a, const Record& b) {
  return a.type == b.type && a.submatches == b.submatches && a.succeeded == b.succeeded &&
         a.failed == b.failed && a.line == b.line && a.time == b.time;
}

std::optional<std::string> scaleName(bootrom_classify::TimeScale scale) {
  using bootrom_classify::TimeScale;
  switch (scale) {
    case TimeScale::Dated:
      return "epoch";
    case TimeScale::YearUnknown:
      return "epoch_year_unknown";
    case TimeScale::SinceStart:
      return "boot";
    case TimeScale::TimeOfDay:
      return "midnight";
    case TimeScale::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

Record recordOf(zib::telvik::quon::ParsedMessage&& parsed, std::optional<std::uint64_t> line,
                const std::optional<bootrom_classify::TimeStamp>& time) {
  Record r{parsed.type, {},           parsed.succeeded, parsed.failed,
           line,        std::nullopt, std::nullopt,     std::nullopt};
  r.submatches.reserve(parsed.submatches.size());
  for (std::string& s : parsed.submatches) r.submatches.push_back(std::move(s));
  if (time) {
    r.time = time->text;
    r.seconds = time->seconds;
    if (r.seconds) r.secondsFrom = scaleName(time->scale);
  }
  return r;
}

py::str pythonText(std::string_view bytes) {
  PyObject* text =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  // The decoder returned a new reference; stealing it hands over ownership without a second count,
  // which would leak the string.
  return py::reinterpret_steal<py::str>(text);
}

std::string bytesOf(const py::handle& text) {
  if (PyUnicode_Check(text.ptr())) {
    const py::object encoded = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!encoded) throw py::error_already_set();
    return encoded.cast<std::string>();
  }
  if (PyBytes_Check(text.ptr())) return text.cast<std::string>();
  // Copies a buffer such as a bytearray or memoryview into a bytes object; an object that cannot
  // be converted raises Python's own error.
  const py::object copied = py::reinterpret_steal<py::object>(PyBytes_FromObject(text.ptr()));
  if (!copied) throw py::error_already_set();
  return copied.cast<std::string>();
}

void bindRecords(py::module_& m) {
  py::enum_<MessageType> types(m, "MessageType", py::arithmetic(),
                               "The kinds of boot-ROM console line, valued as in C++");
  for (const auto& [type, name] : Bootrom::messageTypeNames) {
    std::string_view shortName(name);
    if (shortName.substr(0, kEnumPrefix.size()) == kEnumPrefix) {
      shortName.remove_prefix(kEnumPrefix.size());
    }
    types.value(std::string(shortName).c_str(), type);
  }

  py::class_<Record>(m, "Record", "One classified console line")
      .def_readonly("type", &Record::type)
      .def_property_readonly("type_name", [](const Record& r) { return Bootrom::typeName(r.type); })
      .def_property_readonly("submatches",
                             [](const Record& r) { return py::tuple(submatchList(r)); })
      .def_readonly("succeeded", &Record::succeeded)
      .def_readonly("failed", &Record::failed)
      .def_readonly("line", &Record::line)
      .def_property_readonly("time", [](const Record& r) { return optionalText(r.time); })
      .def_readonly("seconds", &Record::seconds)
      .def_property_readonly("seconds_from",
                             [](const Record& r) { return optionalText(r.secondsFrom); })
      .def("__eq__", sameRecord, py::is_operator())
      .def("__repr__", recordRepr);
}

}  // namespace bootrom_python
