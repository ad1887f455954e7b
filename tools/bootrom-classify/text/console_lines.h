// How the tool turns one physical line (the bytes before a line feed) into the lines it
// classifies.
//
// --lines console (the default) takes a line as a console shows it: the line ends at a
// carriage return too (CRLF, or a bare CR of a redrawn progress line "35%\r50%\r"), so
// each piece is a line of its own, and a time prefix is removed from the front of the
// physical line and of each piece that carries its own (by the rule in time_prefix.h, or
// the user's form). Empty pieces are dropped.
// --lines exact classifies the physical line as it is, as Bootrom::parse does; only a
// prefix given with --prefix is removed.
//
// All the work on one physical line happens in consoleSegments, so that whatever else a
// console line needs removed has one place to go.
//
//   consoleSegments(line, prefix, [&](std::string_view piece, const TimeStamp* time) {...});
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "time_prefix.h"
#include "time_stamp.h"

namespace bootrom_classify {

enum class LineMode { Console, Exact };

// A part of a physical line that goes on from an earlier part (cut at a CR while the
// line was still arriving); `stamp` is the physical line's time stamp, null for none.
struct Continuation {
  const TimeStamp* stamp;
};

// Calls onLine(piece, stamp) for each line a console shows in `physicalLine` (without its
// line feed); `stamp` is null when the line carried none. `prefix` may be null.
// `mayHoldCr` false says that the line has no CR (the caller searched its whole batch at
// once, which is cheaper than a search per line).
template <typename OnLine>
void consoleSegments(std::string_view physicalLine, const TimePrefix* prefix, OnLine&& onLine,
                     const Continuation* continued = nullptr, bool mayHoldCr = true) {
  const bool whole = continued == nullptr;
  TimeStamp stamp;
  const TimeStamp* lineStamp = continued != nullptr ? continued->stamp : nullptr;
  if (whole && prefix != nullptr && prefix->strip(physicalLine, stamp)) lineStamp = &stamp;
  // Nearly every line of a capture without CRs leaves here.
  if (whole &&
      (!mayHoldCr || std::memchr(physicalLine.data(), '\r', physicalLine.size()) == nullptr)) {
    if (!physicalLine.empty()) onLine(physicalLine, lineStamp);
    return;
  }
  TimeStamp own;
  for (bool first = continued == nullptr; !physicalLine.empty(); first = false) {
    const std::size_t end = std::min(physicalLine.find('\r'), physicalLine.size());
    std::string_view piece = physicalLine.substr(0, end);
    physicalLine.remove_prefix(std::min(end + 1, physicalLine.size()));
    if (!first && prefix != nullptr && prefix->strip(piece, own)) {
      if (!piece.empty()) onLine(piece, &own);
    } else if (!piece.empty()) {
      onLine(piece, lineStamp);
    }
  }
}

// --lines exact: the line as it is, with the prefix of --prefix removed where given.
template <typename OnLine>
void exactLine(std::string_view physicalLine, const TimePrefix* prefix, OnLine&& onLine) {
  TimeStamp stamp;
  const bool stamped = prefix != nullptr && prefix->strip(physicalLine, stamp);
  onLine(physicalLine, stamped ? &stamp : nullptr);
}

}  // namespace bootrom_classify
