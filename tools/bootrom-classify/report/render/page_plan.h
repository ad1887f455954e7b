// How much of a report the download report's page (html_report.h) draws, and where each
// session is on it: up to kAllDrawn sessions each in full; past that, a row per session in
// the table of sessions and the full drawing only for the first kDrawnBeyond that did not
// succeed. The page's writer and its SessionOutlet (which decides as each session ends)
// follow the same counts.
//
//   const PagePlan plan(report);
//   for (std::size_t index : plan.drawn()) ... placeOf(report, index) ...
//   out += "<a href=\"#" + anchorOf(place.input, place.number) + "\">";
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "download_report.h"

namespace bootrom_classify::html {

// How much of a long report the page draws. Up to kAllDrawn sessions, each in full (the
// succeeded ones collapsed); past that, a row per session in a table and the full
// drawing (chart and tables) only for the sessions that did not succeed, the first
// kDrawnBeyond of them: the page then grows by a table row per session.
inline constexpr std::size_t kAllDrawn = 500;
inline constexpr std::size_t kDrawnBeyond = 200;

// Where a session is in the report, of one kept or ended: what the page says of it
// beyond its own text.
struct Placed {
  std::size_t index = 0;  // among every session of the report
  std::size_t input = 0;
  std::size_t number = 1;
  Verdict verdict = Verdict::InProgress;
};

Placed placeOf(const DownloadReport& report, std::size_t index);

// Whether the `index`-th session is drawn in full when the page draws only some: one that
// did not succeed, among the first kDrawnBeyond of those (`notSucceededBefore` the ones
// before it). Known when the session ends.
bool drawnBeyond(Verdict verdict, std::size_t notSucceededBefore);

// Which sessions the page draws in full, and which of them are shown open.
class PagePlan {
 public:
  explicit PagePlan(const DownloadReport& report);

  std::size_t count() const { return sessions; }
  // Whether every session is drawn in full (else the table of sessions lists them all).
  bool everySessionDrawn() const { return everyOne; }
  // The indexes of the sessions drawn in full, in order.
  const std::vector<std::size_t>& drawn() const { return drawnOnes; }
  bool isDrawn(std::size_t index) const {
    return std::binary_search(drawnOnes.begin(), drawnOnes.end(), index);
  }
  std::size_t sessionsNotSucceeded() const { return notSucceeded; }
  // Whether a session is shown open: one that did not succeed, or the page's only one.
  bool open(Verdict verdict) const { return opened || verdict != Verdict::Succeeded; }

 private:
  std::size_t sessions = 0;
  bool everyOne = true;
  bool opened = false;
  std::size_t notSucceeded = 0;
  std::vector<std::size_t> drawnOnes;
};

// The id of a session's place on the page, to link to: "input-1-session-3".
std::string anchorOf(std::size_t input, std::size_t number);

}  // namespace bootrom_classify::html
