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
// they build sessions of their own here, which the report takes over whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "parsed_message.h"
#include "report/download_report.h"
#include "time_stamp.h"

namespace bootrom_classify {

class ReportPiece {
 public:
  void add(std::uint64_t line, const TimeStamp* time,
           const zib::telvik::quon::ParsedMessage& record);

 private:
  friend class DownloadReport;

  struct Kept {
    std::uint64_t line;
    std::optional<TimeStamp> time;
    zib::telvik::quon::ParsedMessage record;
  };

  std::vector<Kept> leading;             // before the first banner that opens a session
  std::unique_ptr<DownloadReport> rest;  // from that banner on; empty: none yet
  bool afterOtherRecord = false;         // the last record, error codes aside, was neither a banner
                                         // nor an error code
};

}  // namespace bootrom_classify
