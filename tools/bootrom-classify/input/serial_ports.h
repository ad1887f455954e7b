// The serial ports of this machine, for --list-ports: for each the name to give --serial
// and what the system knows of it, so that a service engineer can tell the engine's
// USB adapter from the other ports.
//
//   for (const SerialPort& port : listSystemSerialPorts()) use(port.name);  // throws
//                                                                            // PortListError
//
// Linux: every tty of sysfs's class/tty that has hardware behind it (a `device` link
// that resolves), less the UARTs that the kernel found no chip for (`type` 0: the ttyS
// placeholders of the 8250 driver), plus Bluetooth's rfcomm ttys, which may have no
// device; and only where the device node exists. The stable names of /dev/serial/by-id
// are matched to their targets. Windows: the ports of the registry's SERIALCOMM map and
// the COMn names of the DOS device namespace, with what SetupAPI's Ports class knows of
// each (friendly name, maker, USB ids).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace bootrom_classify {

// What is known of one port; an empty field is not known.
struct SerialPort {
  std::string name;          // what --serial takes: /dev/ttyUSB0, COM3
  std::string driver;        // ftdi_sio, cdc_acm, serial, rfcomm; on Windows the service
  std::string usbVendor;     // four hex digits, as sysfs and Windows write them
  std::string usbProduct;    // four hex digits
  std::string manufacturer;  // the USB strings, as the device gives them
  std::string product;
  std::string serialNumber;
  std::string byId;          // Linux: the /dev/serial/by-id/... link to the port
  std::string friendlyName;  // Windows: "USB Serial Port (COM3)"
};

// The system's list could not be read at all (no sysfs, say).
class PortListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ports of this machine, in name order (natural: ttyS2 before ttyS10).
std::vector<SerialPort> listSystemSerialPorts();

#if !defined(_WIN32)
// The same from the sysfs mounted at `sysRoot` ("/sys") and the device nodes below
// `devRoot` ("/dev"), so that a test can give made-up trees.
std::vector<SerialPort> listSerialPorts(const std::string& sysRoot, const std::string& devRoot);
#endif

}  // namespace bootrom_classify
