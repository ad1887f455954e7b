// ReportPiece gets one stretch of the records (a batch of them) ready for a
// DownloadReport on any thread, so that the sessions of a long capture are built on all
// the threads that classify it; the report then takes the pieces in input order.
//
//   ReportPiece piece;                                  // on a worker thread
//   for (each record of the batch, in order) piece.add(line, timeOrNull, record);
//   report.add(std::move(piece));                       // on the thread that owns report
//
// The piece keeps the records up to its first banner that surely opens a session (one
// whose last record before it, error codes aside, is neither a banner nor an error code):
// what they do depends on the sessions before the piece, so the report feeds them in
// order. From that banner on, no earlier record can change what the records build, so
// they build sessions of their own here (beginning with the error codes just before the
// banner, which belong to its session), which the report takes over whole. A report that
// makes ended sessions into text (see SessionRenderer) needs pieces that do the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "download_report.h"
#include "parsed_message.h"
#include "record_view.h"
#include "time_stamp.h"

namespace bootrom_classify {

class ReportPiece {
 public:
  ReportPiece() = default;
  explicit ReportPiece(SessionRenderer render) : render(std::move(render)) {}

  void add(std::uint64_t line, const TimeStamp* time, const zib::telvik::quon::RecordView& record);

 private:
  friend class DownloadReport;

  struct Kept {
    std::uint64_t line;
    std::optional<TimeStamp> time;
    zib::telvik::quon::ParsedMessage record;
  };

  SessionRenderer render;                // given to `rest`
  std::vector<Kept> leading;             // before the first banner that opens a session
  std::unique_ptr<DownloadReport> rest;  // from that banner on; empty: none yet
  // Whether the last record, error codes aside, was neither a banner nor an error code;
  // leading[errorsFrom...] are the error codes after it.
  bool afterOtherRecord = false;
  std::size_t errorsFrom = 0;
};

}  // namespace bootrom_classify
