// The source of --follow: a capture file that another program is still writing, read
// like tail -F. What is there is read first; at its end the source waits for more. When
// the file is truncated, or replaced under its name (rotated), or removed and made anew,
// it is read again from the start of the new content (read() returns kRestart first, so
// lines count from 1 again), and `note` says so; a file truncated and written past the
// read position between two looks is told by the bytes just before that position, which
// are no longer the ones read there. A pipe (a FIFO) is followed through its writers'
// closes: only a regular file can be truncated. A file that is not there yet, or has
// gone, is waited for (with one note each time). Only a stop request (Ctrl-C, SIGTERM)
// ends it.
//
//   auto in = openFollowed("console.log", [](const std::string& note) { warn(note); });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "byte_source.h"

namespace bootrom_classify {

// How often the file is looked at again when nothing new is there.
constexpr int kFollowPollMilliseconds = 50;

std::unique_ptr<ByteSource> openFollowed(const std::string& path,
                                         std::function<void(const std::string&)> note);

}  // namespace bootrom_classify
