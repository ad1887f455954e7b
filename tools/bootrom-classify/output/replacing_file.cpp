#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "descriptor_output.h"
#include "file_identity.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>

#include "utf16_text.h"
#else
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

std::atomic<unsigned> temporariesMade{0};

// ".bootrom-classify-<process>-<n>.tmp" beside `target`: hidden where a dot hides, short
// whatever the target's name, and a name of its own for each attempt of each run.
std::string temporaryBeside(const std::string& target, int process) {
  const std::filesystem::path path = std::filesystem::u8path(target);
  const std::string name = ".bootrom-classify-" + std::to_string(process) + "-" +
                           std::to_string(temporariesMade++) + ".tmp";
  return (path.parent_path() / std::filesystem::u8path(name)).u8string();
}

#if defined(_WIN32)

std::wstring wide(const std::string& name) {
  const std::optional<std::u16string> utf16 = utf16FromUtf8(name);
  return utf16 ? std::wstring(utf16->begin(), utf16->end()) : std::wstring();
}

struct Existing {
  bool regular = false;
  bool other = false;  // a device
};

Existing existing(const std::string& path) {
  if (windowsDeviceName(path)) return {false, true};  // nothing is renamed into one
  struct _stat64 status;
  if (::_wstat64(wide(path).c_str(), &status) != 0) return {};
  const bool regular = (status.st_mode & _S_IFREG) != 0;
  return {regular, !regular};
}

std::string linkTarget(const std::string& path) { return path; }

int openDirectly(const std::string& path) {
  return ::_wopen(wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_TRUNC);
}

int openNew(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.empty()) {
    errno = EILSEQ;
    return -1;
  }
  return ::_wopen(name.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
}

// A file marked read-only stays so; nothing else of a mode carries over on Windows.
void takeMode(int, const Existing&) {}

int flushToDisk(int descriptor) { return ::_commit(descriptor) == 0 ? 0 : errno; }

int closeDescriptor(int descriptor) { return ::_close(descriptor) == 0 ? 0 : errno; }

int renameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

void removeFile(const std::string& path) { ::_wunlink(wide(path).c_str()); }

int processNumber() { return ::_getpid(); }

#else

struct Existing {
  bool regular = false;
  bool other = false;  // a FIFO, a device, a folder
  struct stat status {};
};

Existing existing(const std::string& path) {
  Existing found;
  if (::stat(path.c_str(), &found.status) != 0) return {};
  found.regular = S_ISREG(found.status.st_mode);
  found.other = !found.regular;
  return found;
}

// Where a symbolic link points, so that the link stays and its file is replaced.
std::string linkTarget(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

int openDirectly(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

int openNew(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The old file's owner (where we may give it) and mode, before a byte is written.
void takeMode(int descriptor, const Existing& old) {
  if (old.status.st_uid != ::geteuid() || old.status.st_gid != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(descriptor, old.status.st_uid, old.status.st_gid);
  }
  ::fchmod(descriptor, old.status.st_mode & 07777);
}

int flushToDisk(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

int closeDescriptor(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int renameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

int processNumber() { return static_cast<int>(::getpid()); }

#endif

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path) : target(linkTarget(path)) {
  const Existing old = existing(target);
  if (old.other) {
    descriptor = openDirectly(target);
    if (descriptor < 0) failure = errno;
    return;
  }
  for (int attempt = 0; descriptor < 0; ++attempt) {
    temporary = temporaryBeside(target, processNumber());
    descriptor = openNew(temporary);
    if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
      failure = errno;
      temporary.clear();
      return;
    }
  }
  if (old.regular) takeMode(descriptor, old);
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(const char* bytes, std::size_t size) {
  if (failure != 0 || size == 0) return;
  failure = writeAllBytes(descriptor, bytes, size);
}

int ReplacingFile::commit() {
  if (failure == 0 && !temporary.empty()) failure = flushToDisk(descriptor);
  if (descriptor >= 0) {
    const int closed = closeDescriptor(descriptor);
    descriptor = -1;
    if (failure == 0) failure = closed;
  }
  if (failure == 0 && !temporary.empty()) {
    failure = renameOver(temporary, target);
    if (failure == 0) temporary.clear();
  }
  discard();
  return failure;
}

void ReplacingFile::discard() {
  if (descriptor >= 0) closeDescriptor(descriptor);
  descriptor = -1;
  if (!temporary.empty()) removeFile(temporary);
  temporary.clear();
}

}  // namespace bootrom_classify
