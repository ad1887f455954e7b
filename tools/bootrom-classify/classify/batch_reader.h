// BatchReader cuts the bytes of a source into batches of whole physical lines (each
// ending with a line feed, as an editor counts lines), so that a large input is
// classified in bounded memory: it holds one batch, and a line longer than a batch only
// up to the line limit. A line longer than the limit is left out: an empty line stands in
// its place and its number is listed in the batch.
//
// From a live source a batch is handed on as soon as it holds one whole line, so that
// its records can be written while the writer of the input goes on. Where carriage
// returns end lines too (console line mode), a live batch is also handed on at a CR: a
// progress line redrawn step by step shows each step as it comes, long before its LF.
//
//   BatchReader reader(source);
//   for (Batch batch; reader.next(batch);) classify(batch.text, batch.firstLine);
//   if (reader.failed()) report(reader.error());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"

namespace bootrom_classify {

struct Batch {
  // Whole lines, each ending with a line feed, except the last one when its input
  // ended without one (or its followed file started anew).
  std::string text;
  std::uint64_t firstLine = 1;  // the 1-based number of the batch's first line
  // Lines longer than the limit, by number; each left out, an empty line in its place.
  std::vector<std::uint64_t> overlongLines;
  // The last line stops after a CR and goes on in the next batch (live sources only).
  bool continues = false;
  // The first line is the rest of the previous batch's last one (same line number).
  bool continued = false;
};

class BatchReader {
 public:
  static constexpr std::size_t kBatchBytes = 1 << 20;
  static constexpr std::size_t kDefaultMaxLine = std::size_t(64) << 20;

  explicit BatchReader(ByteSource& source, std::size_t batchBytes = kBatchBytes,
                       std::size_t maxLine = kDefaultMaxLine)
      : source(source), batchBytes(batchBytes), maxLine(maxLine) {}

  // Hand live batches on at a carriage return too.
  void cutAtCarriageReturns(bool cut) { cutAtCr = cut; }

  // The next batch; false at the end of the input or after a read error (what was read
  // before the error has been handed out).
  bool next(Batch& batch);
  bool failed() const { return !readError.empty(); }
  // Why the source could not be read.
  const std::string& error() const { return readError; }

 private:
  void fill(Batch& batch);
  void readMore(Batch& batch);

  ByteSource& source;
  std::size_t batchBytes;
  std::size_t maxLine;
  std::string carry;  // the beginning of a line whose end has not been read yet
  std::uint64_t nextLine = 1;
  bool cutAtCr = false;
  bool lineGoesOn = false;  // the last batch handed out ended inside a line
  bool skipping = false;    // dropping the rest of an overlong line
  bool restarted = false;
  bool atEnd = false;
  std::string readError;
};

}  // namespace bootrom_classify
