// writeSessionRuns writes the sessions of a report in runs of kSessionsPerRun, each run
// made into text on one of up to `threads` threads, and hands the texts to `write` in
// order, so that a long report is made on several threads and never held whole.
//
//   writeSessionRuns(report.sessions().size(), threads,
//                    [&](std::string& text, std::size_t from, std::size_t to) {...}, write);
//
// `appendRun` appends the text of sessions [from, to) and may run on several threads at
// once; `write` runs on the calling thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ordered_pipeline.h"

namespace bootrom_classify {

inline constexpr std::size_t kSessionsPerRun = 256;

template <typename AppendRun>
void writeSessionRuns(std::size_t sessions, unsigned threads, const AppendRun& appendRun,
                      const std::function<void(std::string_view)>& write) {
  struct Range {
    std::size_t from = 0;
    std::size_t to = 0;
  };
  std::size_t next = 0;
  runInOrder<Range, std::string>(
      sessions > kSessionsPerRun ? std::max(threads, 1u) : 1u,
      [&](Range& range) {
        range = {next, std::min(sessions, next + kSessionsPerRun)};
        next = range.to;
        return range.from < range.to;
      },
      [&](const Range& range) {
        std::string text;
        appendRun(text, range.from, range.to);
        return text;
      },
      [&](std::string&& text) { write(text); });
}

}  // namespace bootrom_classify
