// Writes a generated console (ConsoleCorpus) for the Python tests:
//   bootrom_corpus_writer KIND SIZE SEED FILE
// KIND: differential (SIZE lines of every kind, near-misses, random bytes, long lines,
// each ended by LF), field or download (captures of about SIZE lines).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "console_corpus.h"

using zib::telvik::quon::testing::ConsoleCorpus;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: bootrom_corpus_writer differential|field|download SIZE SEED FILE\n";
    return 2;
  }
  const std::string kind = argv[1];
  const std::size_t size = std::strtoul(argv[2], nullptr, 10);
  ConsoleCorpus corpus(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  std::string text;
  if (kind == "differential") {
    for (const std::string& line : corpus.differentialLines(size)) text += line + '\n';
  } else if (kind == "field") {
    text = corpus.fieldCapture(size);
  } else if (kind == "download") {
    text = corpus.downloadCapture(size);
  } else {
    std::cerr << "bootrom_corpus_writer: unknown kind " << kind << "\n";
    return 2;
  }
  std::ofstream out(argv[4], std::ios::binary);
  out << text;
  out.close();
  return out ? 0 : 1;
}
