// BatchReader reads an input in batches of whole lines, so that a large input is
// classified in bounded memory: it holds one batch, and only a line longer than a batch
// is ever held whole beyond it.
//
//   BatchReader reader(file);
//   for (Batch batch; reader.next(batch);) classify(batch.text, batch.firstLine);
//   if (reader.failed()) report(reader.error());
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace bootrom_classify {

struct Batch {
  // Whole lines, each ending with a line feed, except the input's last line when it has
  // none.
  std::string text;
  std::uint64_t firstLine = 1;  // the 1-based number of the batch's first line
};

class BatchReader {
 public:
  static constexpr std::size_t kBatchBytes = 1 << 20;

  explicit BatchReader(std::FILE* input, std::size_t batchBytes = kBatchBytes)
      : input(input), batchBytes(batchBytes) {}

  // The next batch; false at the end of the input or after a read error.
  bool next(Batch& batch);
  bool failed() const { return readError != 0; }
  // The system's description of the read error.
  std::string error() const;

 private:
  std::FILE* input;
  std::size_t batchBytes;
  std::string carry;  // the beginning of a line whose end has not been read yet
  std::uint64_t nextLine = 1;
  bool atEnd = false;
  int readError = 0;
};

}  // namespace bootrom_classify
