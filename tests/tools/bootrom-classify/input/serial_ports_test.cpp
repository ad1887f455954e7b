// The list of serial ports read from made-up sysfs and /dev trees: which ttys count as
// ports, what is found of each, and trees that are broken or empty.
#include "serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;

// A sysfs tree at root/sys and a /dev at root/dev, unique to the test and the process
// (ctest runs tests in parallel processes).
class SerialPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) /
           ("bootrom_serial_ports_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(sys() / "class" / "tty");
    fs::create_directories(dev() / "serial" / "by-id");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path sys() const { return root / "sys"; }
  fs::path dev() const { return root / "dev"; }

  void attribute(const fs::path& file, const std::string& value) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << value << "\n";
  }
  void link(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    fs::create_directory_symlink(target, at);
  }
  // A device folder below sys/devices on `bus`, served by `driver` ("" for none).
  fs::path device(const std::string& path, const std::string& bus, const std::string& driver) {
    fs::path folder = sys() / "devices" / path;
    fs::create_directories(folder);
    link(folder / "subsystem", sys() / "bus" / bus);
    if (!driver.empty()) link(folder / "driver", sys() / "bus" / bus / "drivers" / driver);
    return folder;
  }
  // A tty of class/tty with its device (none when empty) and, if asked, its device node.
  fs::path tty(const std::string& name, const fs::path& device, bool node = true) {
    fs::path folder = sys() / "class" / "tty" / name;
    fs::create_directories(folder);
    if (!device.empty()) link(folder / "device", device);
    if (node) attribute(dev() / name, "");
    return folder;
  }

  // An FTDI adapter at ttyUSB0 with its stable name, as the kernel lays it out.
  void usbAdapter() {
    const fs::path usb = device("pci0000:00/0000:00:14.0/usb1/1-2", "usb", "usb");
    attribute(usb / "idVendor", "0403");
    attribute(usb / "idProduct", "6001");
    attribute(usb / "manufacturer", "FTDI");
    attribute(usb / "product", "FT232R USB UART");
    attribute(usb / "serial", "A50285BI");
    device("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", "usb", "ftdi_sio");
    tty("ttyUSB0",
        device("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0", "usb-serial", "ftdi_sio"));
    fs::create_symlink("../../ttyUSB0",
                       dev() / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  }

  std::vector<SerialPort> list() { return listSerialPorts(sys().string(), dev().string()); }

  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const SerialPort& port : list()) found.push_back(port.name.substr(dev().string().size()));
    return found;
  }

  fs::path root;
};

TEST_F(SerialPorts, AUsbAdapterComesWithItsIdsStringsAndStableName) {
  usbAdapter();
  const std::vector<SerialPort> ports = list();
  ASSERT_EQ(ports.size(), 1u);
  const SerialPort& port = ports[0];
  EXPECT_EQ(port.name, (dev() / "ttyUSB0").string());
  EXPECT_EQ(port.driver, "ftdi_sio");
  EXPECT_EQ(port.usbVendor, "0403");
  EXPECT_EQ(port.usbProduct, "6001");
  EXPECT_EQ(port.manufacturer, "FTDI");
  EXPECT_EQ(port.product, "FT232R USB UART");
  EXPECT_EQ(port.serialNumber, "A50285BI");
  EXPECT_EQ(port.byId,
            (dev() / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
  EXPECT_EQ(port.friendlyName, "");
}

// A CDC-ACM device is the USB interface itself; its ids are on the device above.
TEST_F(SerialPorts, AnAcmPortTakesItsIdsFromTheDeviceAboveItsInterface) {
  const fs::path usb = device("pci0000:00/usb1/1-3", "usb", "usb");
  attribute(usb / "idVendor", "2341");
  attribute(usb / "idProduct", "0043");
  tty("ttyACM0", device("pci0000:00/usb1/1-3/1-3:1.0", "usb", "cdc_acm"));
  const std::vector<SerialPort> ports = list();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].driver, "cdc_acm");
  EXPECT_EQ(ports[0].usbVendor + ":" + ports[0].usbProduct, "2341:0043");
  EXPECT_EQ(ports[0].manufacturer, "");  // the device gave no string
  EXPECT_EQ(ports[0].byId, "");
}

// UARTs: a chip found (type 4, a 16550A) is a port, on the serial-base bus of recent
// kernels or as a platform device; a placeholder the kernel found no chip for (type 0) is
// none; nor are the ttys with no device (consoles, ptmx). In natural name order.
TEST_F(SerialPorts, BuiltInUartsCountOnlyWithAChipBehindThem) {
  const fs::path pnp = device("pnp0/00:01", "pnp", "serial");
  device("pnp0/00:01/00:01:0", "serial-base", "ctrl");
  attribute(tty("ttyS0", device("pnp0/00:01/00:01:0/00:01:0.0", "serial-base", "port")) / "type",
            "4");
  const fs::path platform = device("platform/serial8250", "platform", "serial8250");
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
           {"ttyS10", "4"}, {"ttyS2", "4"}, {"ttyS3", "0"}, {"ttyS31", "0"}}) {
    attribute(tty(name, platform) / "type", type);
  }
  for (const char* name : {"tty0", "tty1", "console", "ptmx"}) tty(name, {});
  EXPECT_EQ(names(), (std::vector<std::string>{"/ttyS0", "/ttyS2", "/ttyS10"}));
  const std::vector<SerialPort> ports = list();
  EXPECT_EQ(ports[0].driver, "serial");  // the controller's, not serial-base's "port"
  EXPECT_EQ(ports[1].driver, "serial8250");
  EXPECT_EQ(ports[0].usbVendor, "");
}

// An rfcomm tty may have no device until it connects; it is a port when its node exists.
TEST_F(SerialPorts, ABluetoothPortIsListedByItsNode) {
  tty("rfcomm0", {});
  tty("rfcomm1", {}, false);
  const std::vector<SerialPort> ports = list();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, (dev() / "rfcomm0").string());
  EXPECT_EQ(ports[0].driver, "rfcomm");
}

// An adapter pulled out while the list is read: a device link to nothing, a by-id link
// left behind, a class entry that is itself a broken link, a node gone. None of it is
// listed, and the adapter still plugged in is.
TEST_F(SerialPorts, BrokenLinksAndMissingNodesAreLeftOut) {
  usbAdapter();
  tty("ttyUSB1", sys() / "devices" / "gone");
  fs::create_symlink("../../ttyUSB7", dev() / "serial" / "by-id" / "usb-Gone-if00-port0");
  fs::create_directory_symlink(sys() / "devices" / "gone", sys() / "class" / "tty" / "ttyACM9");
  tty("ttyUSB2", device("usb1/1-4/1-4:1.0/ttyUSB2", "usb-serial", "pl2303"), false);
  const std::vector<SerialPort> ports = list();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, (dev() / "ttyUSB0").string());
  EXPECT_NE(ports[0].byId, "");
}

TEST_F(SerialPorts, AnEmptyTreeHasNoPortsAndNoSysfsIsAnError) {
  EXPECT_TRUE(list().empty());
  fs::remove_all(sys());
  EXPECT_THROW(list(), PortListError);
}

}  // namespace
}  // namespace bootrom_classify
