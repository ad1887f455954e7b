// The serial ports as Windows lists them: the names from the registry's SERIALCOMM map
// (what every program that opens COM ports reads) and the COMn names of the DOS device
// namespace, and what SetupAPI's Ports class knows of each (friendly name, maker, driver
// service, USB ids and serial number).
#if defined(_WIN32)

#include <windows.h>
// clang-format off: setupapi.h needs windows.h first
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "serial_ports.h"

namespace bootrom_classify {

namespace {

// The Ports device class (GUID_DEVCLASS_PORTS of devguid.h), spelt out so that no GUID
// library is needed.
const GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The ports of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: its values' data are the names.
std::vector<std::string> registryPortNames() {
  std::vector<std::string> names;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return names;  // no key: no port has ever been there
  }
  for (DWORD i = 0;; ++i) {
    char value[256], data[256];
    DWORD valueSize = sizeof value, dataSize = sizeof data - 1, type = 0;
    const LONG result = RegEnumValueA(key, i, value, &valueSize, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize] = '\0';
    names.emplace_back(data);
  }
  RegCloseKey(key);
  return names;
}

// The COMn names of the DOS device namespace, where every port that opens by name is,
// also one whose driver did not enter it in the map.
std::vector<std::string> dosDevicePortNames() {
  std::vector<std::string> names;
  std::vector<char> all(1 << 16);
  DWORD got = 0;
  while ((got = QueryDosDeviceA(nullptr, all.data(), static_cast<DWORD>(all.size()))) == 0 &&
         GetLastError() == ERROR_INSUFFICIENT_BUFFER && all.size() < (1u << 24)) {
    all.resize(all.size() * 2);
  }
  for (const char* name = all.data(); got > 0 && *name != '\0'; name += std::strlen(name) + 1) {
    const std::size_t size = std::strlen(name);
    const bool com = size > 3 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, 3, "COM",
                                                3) == CSTR_EQUAL;
    if (com && std::all_of(name + 3, name + size, [](char c) { return c >= '0' && c <= '9'; })) {
      names.push_back("COM" + std::string(name + 3));
    }
  }
  return names;
}

std::string property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD which) {
  char text[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyA(set, &device, which, nullptr,
                                         reinterpret_cast<BYTE*>(text), sizeof text - 1, nullptr)) {
    return {};
  }
  return text;  // of a list (the hardware ids), its first
}

// The four hex digits after `tag` ("VID_") in a hardware id, or empty.
std::string idAfter(const std::string& hardwareId, const char* tag) {
  const std::size_t at = hardwareId.find(tag);
  if (at == std::string::npos || hardwareId.size() < at + 8) return {};
  return hardwareId.substr(at + 4, 4);
}

// A USB device's serial number is the last part of its instance id, unless Windows made
// that part up (it then holds '&').
std::string serialNumberOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  char id[512] = {};
  if (!SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof id, nullptr)) return {};
  const std::string instance = id;
  const std::size_t last = instance.rfind('\\');
  if (instance.rfind("USB\\", 0) != 0 || last == std::string::npos) return {};
  const std::string part = instance.substr(last + 1);
  return part.find('&') == std::string::npos ? part : std::string();
}

std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  char name[256] = {};
  DWORD size = sizeof name - 1, type = 0;
  const bool read = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                     &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? name : std::string();
}

// What the Ports class tells of each present port, by its name.
std::map<std::string, SerialPort> setupApiPorts() {
  std::map<std::string, SerialPort> ports;
  const HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device = {};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    SerialPort port;
    port.name = portNameOf(set, device);
    if (port.name.rfind("COM", 0) != 0) continue;  // LPT1 is in the class too
    port.friendlyName = property(set, device, SPDRP_FRIENDLYNAME);
    port.driver = property(set, device, SPDRP_SERVICE);
    port.manufacturer = property(set, device, SPDRP_MFG);
    port.product = property(set, device, SPDRP_DEVICEDESC);
    const std::string hardwareId = property(set, device, SPDRP_HARDWAREID);
    port.usbVendor = idAfter(hardwareId, "VID_");
    port.usbProduct = idAfter(hardwareId, "PID_");
    port.serialNumber = serialNumberOf(set, device);
    ports.emplace(port.name, port);
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

}  // namespace

std::vector<SerialPort> windowsSerialPorts() {
  std::map<std::string, SerialPort> known = setupApiPorts();
  std::vector<SerialPort> ports;
  std::set<std::string> listed;
  std::vector<std::string> names = registryPortNames();
  for (std::string& name : dosDevicePortNames()) names.push_back(std::move(name));
  for (const std::string& name : names) {
    if (!listed.insert(name).second) continue;
    const auto found = known.find(name);
    SerialPort port;
    port.name = name;
    ports.push_back(found == known.end() ? port : found->second);
    if (found != known.end()) known.erase(found);
  }
  // A present port that the map lacks (a driver that does not write it) still opens.
  for (const auto& [name, port] : known) ports.push_back(port);
  return ports;
}

}  // namespace bootrom_classify

#endif
