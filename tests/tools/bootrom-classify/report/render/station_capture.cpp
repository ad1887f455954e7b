// Writes a generated capture of a flashing station (ConsoleCorpus::stationCapture) for the
// browser test of a long report:  station_capture SESSIONS FILE
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "console_corpus.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: station_capture SESSIONS FILE\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << zib::telvik::quon::testing::ConsoleCorpus(20).stationCapture(
      std::strtoul(argv[1], nullptr, 10));
  out.close();
  return out ? 0 : 1;
}
