// The serial ports as sysfs and /dev tell them (serial_ports.h states which ttys count).
#if !defined(_WIN32)

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "quoted_name.h"
#include "serial_ports.h"

namespace bootrom_classify {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without its line feed; empty when there is none.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

// The last name of a link's target: the driver of .../drivers/ftdi_sio, the bus of
// .../bus/usb-serial. Empty when `link` is none.
std::string linkedName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

// The folder `path` resolves to, or empty when it resolves to nothing (a broken link).
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  return error ? fs::path() : real;
}

bool isBelow(const fs::path& path, const fs::path& root) {
  const std::string text = path.string(), rootText = root.string();
  return text.size() > rootText.size() && text.compare(0, rootText.size(), rootText) == 0;
}

// The driver that serves the port. On kernels with the serial-base bus a UART's device is
// a "port" of that bus: its driver is that of the controller above it.
std::string driverOf(fs::path device, const fs::path& sysRoot) {
  while (linkedName(device / "subsystem") == "serial-base" &&
         isBelow(device.parent_path(), sysRoot)) {
    device = device.parent_path();
  }
  return linkedName(device / "driver");
}

// A USB port's ids and strings, from the USB device above its interface.
void addUsbDetails(SerialPort& port, fs::path device, const fs::path& sysRoot) {
  const std::string bus = linkedName(device / "subsystem");
  if (bus != "usb-serial" && bus != "usb") return;
  for (; isBelow(device, sysRoot); device = device.parent_path()) {
    if (!fs::exists(device / "idVendor")) continue;
    port.usbVendor = attribute(device / "idVendor");
    port.usbProduct = attribute(device / "idProduct");
    port.manufacturer = attribute(device / "manufacturer");
    port.product = attribute(device / "product");
    port.serialNumber = attribute(device / "serial");
    return;
  }
}

// The tty's port, or nothing when it is no serial port or has no device node.
bool describe(const fs::path& tty, const fs::path& sysRoot, const fs::path& devRoot,
              SerialPort& port) {
  std::string name = tty.filename().string();
  std::replace(name.begin(), name.end(), '!', '/');  // sysfs's name of /dev/a/b is a!b
  const fs::path device = resolved(tty / "device");
  const bool bluetooth = name.rfind("rfcomm", 0) == 0;
  if (device.empty() && !bluetooth) return false;  // consoles, ptmx, a device gone
  if (fs::exists(tty / "type") && attribute(tty / "type") == "0") return false;  // no UART
  const fs::path node = devRoot / name;
  if (!fs::exists(node)) return false;
  port.name = node.string();
  if (!device.empty()) {
    port.driver = driverOf(device, sysRoot);
    addUsbDetails(port, device, sysRoot);
  }
  if (port.driver.empty() && bluetooth) port.driver = "rfcomm";
  return true;
}

// The by-id links by the device node they resolve to (the first in name order of each).
std::map<fs::path, std::string> stableNames(const fs::path& devRoot) {
  std::map<fs::path, std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(devRoot / "serial" / "by-id", error), end; !error && it != end;
       it.increment(error)) {
    const fs::path target = resolved(it->path());
    if (target.empty()) continue;  // a link left behind by a device unplugged
    auto [at, added] = names.emplace(target, it->path().string());
    if (!added && it->path().string() < at->second) at->second = it->path().string();
  }
  return names;
}

}  // namespace

std::vector<SerialPort> sysfsSerialPorts(const std::string& sysRoot, const std::string& devRoot) {
  const fs::path ttys = fs::path(sysRoot) / "class" / "tty";
  const fs::path realSys = resolved(sysRoot);
  const std::map<fs::path, std::string> byId = stableNames(devRoot);
  std::vector<SerialPort> ports;
  std::error_code error;
  fs::directory_iterator it(ttys, error), end;
  for (; !error && it != end; it.increment(error)) {
    SerialPort port;
    if (!describe(it->path(), realSys, devRoot, port)) continue;
    const auto link = byId.find(resolved(port.name));
    if (link != byId.end()) port.byId = link->second;
    ports.push_back(std::move(port));
  }
  if (error)
    throw PortListError("cannot read " + quotedName(ttys.string()) + ": " + error.message());
  return ports;
}

}  // namespace bootrom_classify

#endif
