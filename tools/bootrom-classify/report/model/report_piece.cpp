#include "report_piece.h"

#include <utility>

namespace bootrom_classify {

using zib::telvik::quon::MessageType_BootromError;
using zib::telvik::quon::RecordView;

void ReportPiece::add(std::uint64_t line, const TimeStamp* time, const RecordView& record) {
  if (!rest && afterOtherRecord && isBanner(record.type)) {
    rest = std::make_unique<DownloadReport>(render);
    for (std::size_t i = errorsFrom; i < leading.size(); ++i) {
      const Kept& error = leading[i];
      rest->add(error.line, error.time ? &*error.time : nullptr, viewOf(error.record));
    }
  }
  if (rest) {
    rest->add(line, time, record);
    return;
  }
  leading.push_back({line, time ? std::optional(*time) : std::nullopt, recordOf(record)});
  if (record.type != MessageType_BootromError) {
    afterOtherRecord = !isBanner(record.type);
    errorsFrom = leading.size();
  }
}

// How the report takes a piece: the records that depend on what came before, in turn,
// then the sessions that the piece built on its own.
void DownloadReport::add(ReportPiece&& piece) {
  for (const ReportPiece::Kept& kept : piece.leading) {
    add(kept.line, kept.time ? &*kept.time : nullptr, viewOf(kept.record));
  }
  if (piece.rest) append(std::move(*piece.rest));
}

void DownloadReport::append(DownloadReport&& later) {
  ensureInput();
  // `later` has these error codes already, at the start of its first session.
  const Carried twice = errorsBeforeBanner();
  const std::size_t fedTwice = twice.errors.size() + twice.unlisted;
  const std::size_t input = inputNames.size() - 1;
  InputOutcome& outcome = inputsEnded.back();
  // `later` numbered its sessions from 1: they follow this input's.
  const std::size_t before = outcome.sessions.sessions;
  for (auto& [session, text] : later.made) {
    session.input = input;
    session.number += before;
    if (outlet) {
      outlet->take(nullptr, std::move(text), session, *spilled);
      ended.push_back(session);
    } else {
      made.emplace_back(session, std::move(text));
    }
  }
  const std::size_t kept = later.allSessions.size();
  for (std::size_t i = 0; i < kept; ++i) {
    Session& session = later.allSessions[i];
    session.input = input;
    session.number += before;
    if (session.ended != SessionEnd::Open && (outlet || render)) {
      endSession(session);
    } else {
      allSessions.push_back(std::move(session));
    }
  }
  endedCounts += later.endedCounts;
  if (!later.inputsEnded.empty()) {
    outcome.sessions += later.inputsEnded.front().sessions;
    InputOutcome& laterOutcome = later.inputsEnded.front();
    if (laterOutcome.last) {
      outcome.last = laterOutcome.last;
      outcome.lastNotOk = std::move(laterOutcome.lastNotOk);
    }
  }
  recordCount += later.recordCount - fedTwice;
  building = std::move(later.building);
}

}  // namespace bootrom_classify
