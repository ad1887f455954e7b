// --list-ports: the serial ports of this machine, one a line, as text or JSON Lines, so
// that a service engineer can find the engine's and a script can pick it.
//
//   return listPorts(listSystemSerialPorts, RecordFormat::Jsonl, out, err);
//
// Text: the name to give --serial, then what is known: `/dev/ttyUSB0: driver ftdi_sio,
// usb 0403:6001, manufacturer "FTDI", product "FT232R USB UART", serial "A50285BI", by-id
// /dev/serial/by-id/...`; on Windows the friendly name comes first. Texts that came from
// the device are shown escaped (shown_text.h). JSON Lines: an object per port with "port"
// and, where known, "driver", "usb_vendor", "usb_product", "manufacturer", "product",
// "serial_number", "by_id", "friendly_name".
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "record_output.h"
#include "serial_ports.h"

namespace bootrom_classify {

void appendPortLine(std::string& out, const SerialPort& port, RecordFormat format);

// Writes the ports that `list` gives; the exit status: ok with ports, no record with none,
// trouble when the list cannot be read (said on `err`) or written.
int listPorts(const std::function<std::vector<SerialPort>()>& list, RecordFormat format,
              std::ostream& out, std::ostream& err);

}  // namespace bootrom_classify
