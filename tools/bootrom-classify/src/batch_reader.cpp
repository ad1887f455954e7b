/*
 * Cuts a stream into batches that end at a line feed. next() starts from the partial line carried
 * over, reads until a line feed is in the text, and carries over what follows the last one.
 */
#include "batch_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line_feeds.h"

namespace bootrom_classify {

bool BatchReader::next(Batch& batch) {
  if (atEnd) return false;
  batch.text.swap(carry);
  carry.clear();
  // Read until the batch is full and holds a line feed, or the input ends.
  std::size_t searchedUpTo = 0;
  for (;;) {
    const std::size_t old = batch.text.size();
    const std::size_t want = old < batchBytes ? batchBytes - old : batchBytes;
    batch.text.resize(old + want);
    errno = 0;
    const std::size_t got = std::fread(&batch.text[old], 1, want, input);
    batch.text.resize(old + got);
    if (got < want) {
      // Text read before the error is still handed out as a batch; the following call returns
      // false.
      if (std::ferror(input)) readError = errno != 0 ? errno : EIO;
      atEnd = true;
      break;
    }
    if (batch.text.find('\n', searchedUpTo) != std::string::npos) break;
    searchedUpTo = batch.text.size();
  }
  if (!atEnd) {
    const std::size_t lastFeed = batch.text.rfind('\n');
    // "ab\ncd" leaves "ab\n" in the batch and carries "cd".
    carry.assign(batch.text, lastFeed + 1, std::string::npos);
    batch.text.resize(lastFeed + 1);
  }
  batch.firstLine = nextLine;
  nextLine += countLineFeeds(batch.text);
  return !batch.text.empty();
}

std::string BatchReader::error() const { return std::strerror(readError); }

}  // namespace bootrom_classify
