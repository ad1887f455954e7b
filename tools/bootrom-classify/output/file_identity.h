// Whether two names or open descriptors are the same file, by the file system's identity:
// the device and inode (on Windows the volume's serial number and the file's index), so
// that "./x.log", a hard link, a symbolic link and a standard input redirected from the
// file all count, FIFOs and devices included (std::filesystem::equivalent is blind to
// those). A name is looked at without being opened: opening a FIFO waits for its writer.
//
//   const std::optional<FileIdentity> log = identityOfDescriptor(descriptor);
//   if (log && log == identityOfName(input)) refuse();
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace bootrom_classify {

struct FileIdentity {
  std::uint64_t volume = 0;  // 0: not told (Wine's handles made from a Unix descriptor)
  std::uint64_t index = 0;

  // A volume not told matches any: a false match only refuses a run, a missed one loses
  // a capture.
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.index == b.index && (a.volume == b.volume || a.volume == 0 || b.volume == 0);
  }
  friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The file that the name (UTF-8) stands for, links followed; nothing when there is none.
// On Windows a device's name (windowsDeviceName) is its identity.
std::optional<FileIdentity> identityOfName(const std::string& name);

// The file open on the descriptor; nothing when it has no identity to compare (a pipe or
// console on Windows, a descriptor that is not open).
std::optional<FileIdentity> identityOfDescriptor(int descriptor);

// The device a name stands for on Windows, in upper case ("COM3" for "com3", "COM3:",
// "com3.txt" or "\\.\COM3"): a name Windows gives a device in every folder (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9) or a path of its device namespace. Nothing for other names.
// Elsewhere a device is a file of its own kind, and this is not asked.
std::optional<std::string> windowsDeviceName(const std::string& name);

// The file under a stream (standard input); nothing for a stream of no descriptor.
std::optional<FileIdentity> identityOfStream(std::FILE* stream);

}  // namespace bootrom_classify
