// RawLog is the file that --save writes: every byte of the input as it came, written
// through to the system at once (no buffer of ours holds any back, so a Ctrl-C, a pulled
// cable or a killed process loses nothing already read). An existing file is refused
// unless appending was asked for; a folder gets a new file named with the local date and
// time, as serial terminal programs name their captures. After a failed write (a full
// disk) nothing more is written: a log cut short is easier to trust than one with a hole.
//
//   std::unique_ptr<RawLog> log = RawLog::open(path, append, now);  // throws RawLogError
//   if (auto failure = log->write(bytes, n)) warnOnce(*failure);    // the reason, once
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "file_identity.h"

namespace bootrom_classify {

// Why the file could not be opened; `exists` when it is there and appending was not asked.
class RawLogError : public std::runtime_error {
 public:
  RawLogError(const std::string& path, const std::string& reason, bool exists)
      : std::runtime_error(reason), path(path), exists(exists) {}
  std::string path;
  bool exists;
};

class RawLog {
 public:
  static std::unique_ptr<RawLog> open(const std::string& path, bool append,
                                      std::chrono::system_clock::time_point now);
  ~RawLog();
  RawLog(const RawLog&) = delete;
  RawLog& operator=(const RawLog&) = delete;

  // The file written: the path given, or the name made in the folder.
  const std::string& path() const { return name; }

  // The file as opened, to be compared with the run's inputs.
  std::optional<FileIdentity> identity() const { return identityOfDescriptor(descriptor); }
  // Closes the file, and removes it when this open made it (a log refused before a byte
  // went into it); nothing is written after.
  void removeIfMade();

  // Writes all of the bytes; the system's reason at the first write that fails, never
  // again after it (nothing more is written).
  std::optional<std::string> write(const char* bytes, std::size_t size);

 private:
  void closeDescriptor();

  RawLog(std::string name, int descriptor, bool made)
      : name(std::move(name)), descriptor(descriptor), made(made) {}

  std::string name;
  int descriptor;
  bool made;  // the file did not exist before
  bool failed = false;
};

// The name a capture made at `now` gets in a folder: "bootrom-console-20261222-100001.log"
// (local time), "-2", "-3", ... before ".log" for the `attempt`s after the first.
std::string datedLogName(std::chrono::system_clock::time_point now, int attempt);

}  // namespace bootrom_classify
