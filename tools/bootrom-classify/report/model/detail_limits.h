// How much of a download session the model keeps in detail, so that a session of
// millions of files or error codes takes bounded memory; the rest is counted (see the
// rules in download_report.h, and Session's unlisted counts).
//
//   if (session.events.size() < kDetailedEvents) ...keep it...; else ...count it...
#pragma once

#include <cstddef>

namespace bootrom_classify {

inline constexpr std::size_t kDetailedAttempts = 100;  // of a file: the first ones and the last
inline constexpr std::size_t kDetailedFiles = 1000;    // of a session, besides those not ok
inline constexpr std::size_t kRecentFiles = 64;        // the latest files, always in detail
inline constexpr std::size_t kDetailedEvents = 1000;   // of a session, and outside sessions

}  // namespace bootrom_classify
