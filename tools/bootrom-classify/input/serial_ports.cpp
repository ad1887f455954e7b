/*
 * Puts the serial ports found by the platform's reader into name order. The reader's list goes
 * through inNameOrder, which sorts it with naturallyBefore and hands it back. Outside Windows,
 * listSystemSerialPorts is listSerialPorts with the system's own two roots.
 */
#include "serial_ports.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace bootrom_classify {

namespace {

// "ttyS2" before "ttyS10": runs of digits compare as numbers.
bool naturallyBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      const std::size_t startA = i, startB = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      std::string_view numberA = a.substr(startA, i - startA);
      std::string_view numberB = b.substr(startB, j - startB);
      while (numberA.size() > 1 && numberA.front() == '0') numberA.remove_prefix(1);
      while (numberB.size() > 1 && numberB.front() == '0') numberB.remove_prefix(1);
      // With leading zeros gone, the longer run is the larger number: "2" has one digit and "10"
      // two, so 2 comes first. Nothing is converted to an integer, so a long run cannot overflow.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // At least one name has run out, and the one with less left comes first: "ttyS" has 0 characters
  // left against 1 for "ttyS0". "tty01" and "tty1" both have 0 left and count as equal.
  return a.size() - i < b.size() - j;
}

std::vector<SerialPort> inNameOrder(std::vector<SerialPort> ports) {
  std::sort(ports.begin(), ports.end(), [](const SerialPort& a, const SerialPort& b) {
    return naturallyBefore(a.name, b.name);
  });
  return ports;
}

}  // namespace

// Each platform's reading of the list, in a file of its own.
#if defined(_WIN32)
std::vector<SerialPort> windowsSerialPorts();

std::vector<SerialPort> listSystemSerialPorts() { return inNameOrder(windowsSerialPorts()); }
#else
std::vector<SerialPort> sysfsSerialPorts(const std::string& sysRoot, const std::string& devRoot);

std::vector<SerialPort> listSerialPorts(const std::string& sysRoot, const std::string& devRoot) {
  return inNameOrder(sysfsSerialPorts(sysRoot, devRoot));
}

std::vector<SerialPort> listSystemSerialPorts() { return listSerialPorts("/sys", "/dev"); }
#endif

}  // namespace bootrom_classify
