/*
 * Turns console bytes that arrive in arbitrary pieces into records, one physical line at a time.
 * Fed bytes, decoded first in console mode, gather in `line` until a line feed completes it; then
 * the line is classified and endLine() resets the per-line state. In console mode the text up to
 * the last CR is classified earlier, and `handedOut` keeps that early pass and the final one from
 * overlapping. finish() has to follow the last feed(), or the text after the last line feed or CR
 * stays unclassified.
 */
#include "console_stream.h"

#include <cstring>
#include <list>
#include <stdexcept>
#include <utility>

#include "bootrom.h"
#include "terminal_controls.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

ConsoleStream::ConsoleStream(const Settings& settings, OnProblem onProblem)
    : settings(settings),
      onProblem(std::move(onProblem)),
      decoder([this](std::uint64_t position, const std::string& reason) {
        // `this->` picks the member: the plain name would mean the constructor's parameter, which
        // has been moved from.
        this->onProblem({number, position, reason + "; written as U+FFFD"});
      }) {}

void ConsoleStream::feed(std::string_view bytes, const OnRecord& onRecord) {
  take(settings.lines == LineMode::Console ? decoder.decode(bytes, scratch) : bytes, onRecord);
}

void ConsoleStream::finish(const OnRecord& onRecord) {
  if (settings.lines == LineMode::Console) take(decoder.finish(scratch), onRecord);
  // An overlong line leaves the buffer empty, so `skipping` is tested too; with neither set, the
  // input ended on a line feed and no line is left.
  if (!line.empty() || skipping) endLine(onRecord);
}

void ConsoleStream::take(std::string_view text, const OnRecord& onRecord) {
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) break;
    append(text.substr(0, feed));
    endLine(onRecord);
    text.remove_prefix(feed + 1);
  }
  append(text);
  if (settings.lines == LineMode::Console && !skipping && !text.empty() &&
      std::memchr(text.data(), '\r', text.size()) != nullptr) {
    handOutSteps(onRecord);
  }
}

void ConsoleStream::append(std::string_view text) {
  if (skipping) return;
  // Checked before appending, so `line` never outgrows the limit: with a limit of 10 and 8 bytes
  // held, 2 more fit and 3 more drop the line.
  if (line.size() + text.size() > settings.maxLine) {
    onProblem({number, std::nullopt,
               "line longer than " + std::to_string(settings.maxLine) + " bytes, skipped"});
    line.clear();
    skipping = true;
    return;
  }
  line.append(text);
}

void ConsoleStream::endLine(const OnRecord& onRecord) {
  if (!skipping && !lineFailed) {
    if (settings.lines == LineMode::Exact) {
      try {
        exactLine(line, settings.prefix, [&](std::string_view piece, const TimeStamp* stamp) {
          classifyPiece(piece, stamp, onRecord);
        });
      } catch (const std::runtime_error& e) {
        onProblem({number, std::nullopt, std::string("line not classified: ") + e.what()});
      }
    } else {
      std::string shown = line;
      removeTerminalControls(shown);
      classify(shown, handedOut, shown.size(), onRecord);
    }
  }
  line.clear();
  handedOut = 0;
  skipping = false;
  lineFailed = false;
  ++number;
}

void ConsoleStream::handOutSteps(const OnRecord& onRecord) {
  if (lineFailed) return;
  // Controls are removed from a copy, because later bytes may complete a sequence that `line`
  // holds only in part.
  std::string shown = line;
  removeTerminalControls(shown);
  const std::size_t lastCr = shown.rfind('\r');
  if (lastCr == std::string::npos || lastCr + 1 <= handedOut) return;
  classify(shown, handedOut, lastCr + 1, onRecord);
  // For "10%\r20%\n" this becomes 4 at the CR, and endLine() then classifies bytes 4 to 7 only.
  handedOut = lastCr + 1;
}

void ConsoleStream::classify(const std::string& shown, std::size_t from, std::size_t to,
                             const OnRecord& onRecord) {
  if (lineFailed || from >= to) return;
  const std::string_view part = std::string_view(shown).substr(from, to - from);
  const auto onPiece = [&](std::string_view piece, const TimeStamp* stamp) {
    classifyPiece(piece, stamp, onRecord);
  };
  try {
    if (from == 0) {
      consoleSegments(part, settings.prefix, onPiece);
      return;
    }
    // The steps after a CR: each takes its own stamp, else the physical line's.
    TimeStamp lineStamp;
    // The stamp is looked for from the start of the whole line, since `part` begins after it.
    std::string_view start(shown);
    const bool stamped = settings.prefix != nullptr && settings.prefix->strip(start, lineStamp);
    const Continuation continued{stamped ? &lineStamp : nullptr};
    consoleSegments(part, settings.prefix, onPiece, &continued);
  } catch (const std::runtime_error& e) {
    // A time-stamp expression or a pattern that Boost.Regex gave up on: the line's records
    // so far stay handed on, the rest of the line is not classified.
    lineFailed = true;
    onProblem({number, std::nullopt, std::string("line not classified: ") + e.what()});
  }
}

void ConsoleStream::classifyPiece(std::string_view piece, const TimeStamp* stamp,
                                  const OnRecord& onRecord) {
  std::list<ParsedMessage> records;
  Bootrom::parseLine(piece, records, /*traced=*/false);
  for (ParsedMessage& record : records) {
    onRecord({number, stamp ? std::optional(*stamp) : std::nullopt, std::move(record)});
  }
}

}  // namespace bootrom_classify
