/*
 * Turns a list of serial ports into output, one line a port, as JSON or as readable text.
 * listPorts gets the ports from the function it is given, has appendPortLine add each to a single
 * string and writes that string in one go. In both forms the port's name comes first and an empty
 * detail is left out, so a line shows only what is known.
 */
#include "port_listing.h"

#include "descriptor_output.h"
#include "exit_status.h"
#include "json_string.h"
#include "messages.h"
#include "shown_text.h"

namespace bootrom_classify {

namespace {

// The pieces of what is known of a port after its name, as the text line shows them:
// "NAME: a, b, c", or the name alone.
class TextFields {
 public:
  // Appends straight to the caller's string, which must outlive this object.
  explicit TextFields(std::string& out) : out(out) {}
  void add(const char* label, const std::string& value, bool quoted) {
    if (value.empty()) return;
    // The first detail with a value follows a colon, later ones a comma. Empty values have
    // returned by now, so a port without details stays a bare name.
    out += first ? ": " : ", ";
    first = false;
    out += label;
    // With an empty label, as for the friendly name, the value follows the separator directly.
    if (*label != '\0') out += ' ';
    if (quoted) out += '"';
    appendShownText(out, value);
    if (quoted) out += '"';
  }

 private:
  std::string& out;
  bool first = true;
};

// Begins with the comma, so it must follow a member already written; "port" is that member.
void appendJsonKey(std::string& out, const char* key, const std::string& value) {
  if (value.empty()) return;
  out += ',';
  appendJsonString(out, key);
  out += ':';
  appendJsonString(out, value);
}

// One missing half keeps the colon: vendor 0403 without a product gives "0403:". With both missing
// the text is empty and add() drops it.
std::string usbIds(const SerialPort& port) {
  return port.usbVendor.empty() && port.usbProduct.empty() ? std::string()
                                                           : port.usbVendor + ":" + port.usbProduct;
}

}  // namespace

void appendPortLine(std::string& out, const SerialPort& port, RecordFormat format) {
  if (format == RecordFormat::Jsonl) {
    out += "{\"port\":";
    appendJsonString(out, port.name);
    appendJsonKey(out, "driver", port.driver);
    appendJsonKey(out, "usb_vendor", port.usbVendor);
    appendJsonKey(out, "usb_product", port.usbProduct);
    appendJsonKey(out, "manufacturer", port.manufacturer);
    appendJsonKey(out, "product", port.product);
    appendJsonKey(out, "serial_number", port.serialNumber);
    appendJsonKey(out, "by_id", port.byId);
    appendJsonKey(out, "friendly_name", port.friendlyName);
    out += "}\n";
    return;
  }
  appendShownText(out, port.name);
  TextFields fields(out);
  fields.add("", port.friendlyName, true);
  fields.add("driver", port.driver, false);
  fields.add("usb", usbIds(port), false);
  fields.add("manufacturer", port.manufacturer, true);
  fields.add("product", port.product, true);
  fields.add("serial", port.serialNumber, true);
  fields.add("by-id", port.byId, false);
  out += '\n';
}

int listPorts(const std::function<std::vector<SerialPort>()>& list, RecordFormat format,
              std::ostream& out, std::ostream& err) {
  std::vector<SerialPort> ports;
  try {
    ports = list();
  } catch (const PortListError& e) {
    err << shownMessageLine(std::string("cannot list the serial ports: ") + e.what());
    return ExitStatus_Trouble;
  }
  std::string lines;
  for (const SerialPort& port : ports) appendPortLine(lines, port, format);
  out << lines;
  out.flush();
  // Checked after the flush, since a failure may show only when buffered text is written out.
  if (!out) {
    err << messageLine("write error: " + writeErrorText(out));
    return ExitStatus_Trouble;
  }
  return ports.empty() ? ExitStatus_NoRecord : ExitStatus_Ok;
}

}  // namespace bootrom_classify
