#include "batch_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "line_feeds.h"

namespace bootrom_classify {

namespace {

// What a live source is asked for at a time: a read returns what is there anyway.
constexpr std::size_t kLiveReadBytes = 64 << 10;

}  // namespace

bool BatchReader::next(Batch& batch) {
  for (;;) {
    if (atEnd && carry.empty()) return false;
    fill(batch);
    if (!batch.text.empty() || !batch.overlongLines.empty()) return true;
  }
}

// Reads until the batch holds whole lines. One loop with its scan state (what was searched
// for line feeds, where the unfinished line begins, whether an overlong line is being
// skipped) in locals: the path of every byte, kept in one piece so that a line that spans
// reads is followed in one place.
void BatchReader::fill(Batch& batch) {  // NOLINT(readability-function-size)
  std::string& text = batch.text;
  // Copied, not swapped: the batch keeps its memory, already touched, for the next input
  // it is read from (a reader lives as long as its input; many small files would each
  // fault in fresh megabytes).
  text.assign(carry);
  carry.clear();
  batch.overlongLines.clear();
  batch.firstLine = nextLine;
  batch.continued = lineGoesOn;
  batch.continues = lineGoesOn = false;
  restarted = false;
  std::size_t scanned = 0;    // bytes of `text` already searched for line feeds
  std::size_t lineStart = 0;  // where the last, unfinished line begins
  std::uint64_t feeds = 0;
  for (;;) {
    if (text.size() <= maxLine && scanned < text.size()) {
      // No line here can be longer than the limit: count the feeds and find the last one,
      // without a search per line.
      const std::uint64_t found =
          countLineFeeds(std::string_view(text.data() + scanned, text.size() - scanned));
      if (found != 0) {
        feeds += found;
        lineStart = text.rfind('\n') + 1;
      }
      scanned = text.size();
    }
    while (scanned < text.size()) {
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search of bytes, not a string
      const void* feed = std::memchr(text.data() + scanned, '\n', text.size() - scanned);
      if (feed == nullptr) {
        scanned = text.size();
        break;
      }
      std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
      if (end - lineStart > maxLine) {
        batch.overlongLines.push_back(nextLine + feeds);
        text.erase(lineStart, end - lineStart);
        end = lineStart;
      }
      ++feeds;
      lineStart = scanned = end + 1;
    }
    if (text.size() - lineStart > maxLine) {
      batch.overlongLines.push_back(nextLine + feeds);
      text.resize(lineStart);
      scanned = lineStart;
      skipping = true;
    }
    const bool haveLine = lineStart > 0;
    if (haveLine && (source.live() || text.size() >= batchBytes)) break;
    if (!haveLine && cutAtCr && source.live() && !skipping) {
      const std::size_t cr = text.rfind('\r');
      if (cr != std::string::npos) {
        carry.assign(text, cr + 1, std::string::npos);
        text.resize(cr + 1);
        batch.continues = lineGoesOn = true;
        return;
      }
    }
    if (atEnd || restarted) break;
    readMore(batch);
  }
  if (skipping && (atEnd || restarted)) {
    // The input ended inside the overlong line: it still counts as a line.
    text += '\n';
    ++feeds;
    lineStart = text.size();
    skipping = false;
  }
  if (atEnd || restarted) {
    nextLine = restarted ? 1 : nextLine + feeds + (lineStart < text.size() ? 1 : 0);
    return;
  }
  carry.assign(text, lineStart, std::string::npos);
  text.resize(lineStart);
  nextLine += feeds;
}

void BatchReader::readMore(Batch& batch) {
  std::string& text = batch.text;
  const std::size_t old = text.size();
  const std::size_t want = source.live()      ? kLiveReadBytes
                           : old < batchBytes ? batchBytes - old
                                              : batchBytes;
  text.resize(old + want);
  std::size_t got = 0;
  try {
    got = source.read(&text[old], want);
  } catch (const ReadError& e) {
    readError = e.what();
    got = 0;
  }
  if (got == ByteSource::kRestart) {
    restarted = true;
    got = 0;
  } else if (got == 0) {
    atEnd = true;
  }
  text.resize(old + got);
  if (!skipping || got == 0) return;
  // Drop the overlong line's bytes up to its line feed, which then ends an empty line.
  const std::size_t feed = text.find('\n', old);
  if (feed == std::string::npos) {
    text.resize(old);
    return;
  }
  text.erase(old, feed - old);
  skipping = false;
}

}  // namespace bootrom_classify
