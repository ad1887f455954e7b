// What has been read of a live input, for the live view while it waits for a banner: how
// much came, how much of it is not text (see utf8_text.h) and when the last of it came.
// The tool counts each batch of a live input on its reading thread and hands the counts
// on in input order (ToolHooks::onProgress); the report run adds them up.
//
//   InputProgress batch;
//   batch.add(text, std::chrono::steady_clock::now());
//   total += batch;
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "utf8_text.h"

namespace bootrom_classify {

struct InputProgress {
  using Clock = std::chrono::steady_clock;

  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;  // line feeds
  std::uint64_t nonTextBytes = 0;
  std::optional<Clock::time_point> lastByte;  // when the last bytes were read

  void add(std::string_view text, Clock::time_point readAt) {
    if (text.empty()) return;
    bytes += text.size();
    lines += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    nonTextBytes += bootrom_classify::nonTextBytes(text);
    lastByte = readAt;
  }

  InputProgress& operator+=(const InputProgress& more) {
    bytes += more.bytes;
    lines += more.lines;
    nonTextBytes += more.nonTextBytes;
    if (more.lastByte) lastByte = more.lastByte;
    return *this;
  }
};

}  // namespace bootrom_classify
