// --list-ports in-process: the lines written for ports of each kind, the exit status,
// and the options it refuses.
#include "port_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

#include "run_in_process.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every field these tests know is set here except friendlyName. The text and JSON tests spell out
// these values in their expected output, so a change here has to be made there too; the exit
// status test builds its expectation through line() and follows by itself.
SerialPort usbAdapter() {
  SerialPort port;
  port.name = "/dev/ttyUSB0";
  port.driver = "ftdi_sio";
  port.usbVendor = "0403";
  port.usbProduct = "6001";
  port.manufacturer = "FTDI";
  port.product = "FT232R USB UART";
  port.serialNumber = "A50285BI";
  port.byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  return port;
}

// appendPortLine adds to the string it is given, so starting from an empty one returns exactly one
// port's output, its line feed included.
std::string line(const SerialPort& port, RecordFormat format) {
  std::string out;
  appendPortLine(out, port, format);
  return out;
}

TEST(PortListing, TextLinesStartWithTheNameAndSayWhatIsKnown) {
  EXPECT_EQ(line(usbAdapter(), RecordFormat::Text),
            "/dev/ttyUSB0: driver ftdi_sio, usb 0403:6001, manufacturer \"FTDI\", product "
            "\"FT232R USB UART\", serial \"A50285BI\", by-id "
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n");
  // With nothing but a name known, the colon goes as well: the line is the bare name.
  SerialPort bare;
  bare.name = "/dev/rfcomm0";
  EXPECT_EQ(line(bare, RecordFormat::Text), "/dev/rfcomm0\n");
  SerialPort windows;
  windows.name = "COM3";
  // The friendly name comes first after the colon, quoted and without a label, ahead of the
  // driver.
  windows.friendlyName = "USB Serial Port (COM3)";
  windows.driver = "FTDIBUS";
  EXPECT_EQ(line(windows, RecordFormat::Text),
            "COM3: \"USB Serial Port (COM3)\", driver FTDIBUS\n");
  // A USB string is the device's to choose: shown, never obeyed by the terminal.
  SerialPort hostile = bare;
  // ESC ]0; up to BEL is the sequence that sets a terminal's window title. Each of the two control
  // bytes must come out as four visible characters, \x1b and \x07, while the printable text
  // between them stays as it is.
  hostile.product = "UART\x1b]0;owned\x07";
  EXPECT_EQ(line(hostile, RecordFormat::Text),
            "/dev/rfcomm0: product \"UART\\x1b]0;owned\\x07\"\n");
}

TEST(PortListing, JsonLinesHaveTheKeysOfWhatIsKnown) {
  // Comparing parsed values leaves key order and spacing free, but an extra key still fails: the
  // unset friendly name must be absent, not null or empty.
  const nlohmann::json full = nlohmann::json::parse(line(usbAdapter(), RecordFormat::Jsonl));
  EXPECT_EQ(full, nlohmann::json::parse(R"({"port":"/dev/ttyUSB0","driver":"ftdi_sio",
      "usb_vendor":"0403","usb_product":"6001","manufacturer":"FTDI",
      "product":"FT232R USB UART","serial_number":"A50285BI",
      "by_id":"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"})"));
  SerialPort windows;
  windows.name = "COM3";
  // The quote and the line feed must be escaped in the output, or the line would not parse back to
  // this name.
  windows.friendlyName = "Port \"1\"\n";
  EXPECT_EQ(nlohmann::json::parse(line(windows, RecordFormat::Jsonl)),
            nlohmann::json::parse(R"({"port":"COM3","friendly_name":"Port \"1\"\n"})"));
}

TEST(PortListing, ExitStatusSaysWhetherThereArePorts) {
  struct Case {
    std::function<std::vector<SerialPort>()> list;
    int status;
    std::string out, err;
  } cases[] = {
      {[] {
         // The same port twice must give two lines: equal entries are not merged.
         return std::vector<SerialPort>{usbAdapter(), usbAdapter()};
       },
       0, line(usbAdapter(), RecordFormat::Text) + line(usbAdapter(), RecordFormat::Text), ""},
      {[] { return std::vector<SerialPort>{}; }, 1, "", ""},
      {[]() -> std::vector<SerialPort> { throw PortListError("cannot read '/sys/class/tty'"); }, 2,
       "", "bootrom-classify: cannot list the serial ports: cannot read '/sys/class/tty'\n"},
  };
  // Both streams are compared whole, so an empty list is told by status 1 alone, without a
  // message.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(listPorts(c.list, RecordFormat::Text, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
  std::ostringstream broken;
  // With badbit set every insertion fails, so a list that would otherwise give 0 must end with 2.
  broken.setstate(std::ios::badbit);
  std::ostringstream err;
  EXPECT_EQ(listPorts([] { return std::vector<SerialPort>{usbAdapter()}; }, RecordFormat::Text,
                      broken, err),
            2);
  EXPECT_THAT(err.str(), StartsWith("bootrom-classify: write error"));
}

// Options that read or shape records do nothing with the list: refused, as the tool
// refuses what does nothing in its mode; the format and --color=never go with it.
TEST(PortListing, OptionsThatReadOrShapeRecordsAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"a.log"},
           {"-"},
           {"-r", "."},
           {"--follow", "a.log"},
           {"--serial", "/dev/ttyS0"},
           {"--report"},
           {"--report", "json"},
           {"-c"},
           {"--trace"},
           {"--jobs", "2"},
           {"--lines", "exact"},
           {"--prefix", "none"},
           {"--max-line", "1M"},
           {"--color=always"},
       }) {
    std::vector<std::string> withList = args;
    // The option goes in front of a copy, giving for example --list-ports --jobs 2, while args
    // stays as written for the failure messages.
    withList.insert(withList.begin(), "--list-ports");
    const testing::ToolRun r = testing::runInProcess(withList);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_THAT(r.err, StartsWith("bootrom-classify: --list-ports lists the ports and reads none"))
        << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--format", "jsonl"}, {"--color=never"}, {"--format", "text", "--color", "auto"}}) {
    std::vector<std::string> withList = args;
    withList.insert(withList.begin(), "--list-ports");
    const testing::ToolRun r = testing::runInProcess(withList);
    // No list is supplied here, so 0 and 1 both pass, whether or not ports are found.
    EXPECT_NE(r.status, 2) << ::testing::PrintToString(args) << r.err;
  }
}

}  // namespace
}  // namespace bootrom_classify
