#include "follow_source.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "descriptor_calls.h"
#include "descriptor_source.h"
#include "file_names.h"
#include "quoted_name.h"
#include "stop_signal.h"

namespace bootrom_classify {

namespace {

#if defined(_WIN32)
int statusOf(int fd, FileStatus& s) { return ::_fstat64(fd, &s); }
long long readSome(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size));
}
void closeFile(int fd) { ::_close(fd); }
void rewind(int fd) { ::_lseeki64(fd, 0, SEEK_SET); }
// Reads at `position` and leaves the file's position where it was.
long long readAt(int fd, char* buffer, std::size_t size, long long position) {
  const long long was = ::_lseeki64(fd, 0, SEEK_CUR);
  if (::_lseeki64(fd, position, SEEK_SET) < 0) return -1;
  const long long got = readSome(fd, buffer, size);
  ::_lseeki64(fd, was, SEEK_SET);
  return got;
}
bool regularFile(const FileStatus& s) { return (s.st_mode & _S_IFMT) == _S_IFREG; }
// Windows has no inode numbers: a replaced file is told by its creation time.
bool sameFile(const FileStatus& a, const FileStatus& b) { return a.st_ctime == b.st_ctime; }
#else
int statusOf(int fd, FileStatus& s) { return ::fstat(fd, &s); }
long long readSome(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
void closeFile(int fd) { ::close(fd); }
void rewind(int fd) { ::lseek(fd, 0, SEEK_SET); }
long long readAt(int fd, char* buffer, std::size_t size, long long position) {
  return ::pread(fd, buffer, size, static_cast<off_t>(position));
}
bool regularFile(const FileStatus& s) { return S_ISREG(s.st_mode); }
bool sameFile(const FileStatus& a, const FileStatus& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}
#endif

class FollowSource : public ByteSource {
 public:
  FollowSource(std::string path, std::function<void(const std::string&)> note)
      : path(std::move(path)), note(std::move(note)) {
    descriptor = openToRead(this->path);
    if (descriptor >= 0) {
      statusOf(descriptor, opened);
    } else if (errno == ENOENT) {
      // Not there yet: read() waits for it, as tail -F does.
      this->note(quotedName(this->path) + " does not exist yet; waiting for it");
      missing = true;
    } else {
      throw OpenError("cannot open " + quotedName(this->path) + ": " + errorText(errno));
    }
  }
  ~FollowSource() override {
    if (descriptor >= 0) closeFile(descriptor);
  }
  FollowSource(const FollowSource&) = delete;
  FollowSource& operator=(const FollowSource&) = delete;

  bool live() const override { return true; }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      if (stopRequested()) return 0;
      if (descriptor >= 0) {
        if (rewritten()) {
          rewind(descriptor);
          offset = 0;
          lastBytes.clear();
          note(quotedName(path) + " was rewritten; reading it again from its start");
          return kRestart;
        }
        const long long got = readSome(descriptor, buffer, size);
        if (got > 0) {
          offset += got;
          readAny = true;
          keepLastBytes(buffer, static_cast<std::size_t>(got));
          return static_cast<std::size_t>(got);
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ReadError(errorText(errno));
      }
      // At the end of what is there: has the file been truncated, replaced or removed?
      if (const char* change = lookAgain()) {
        note(quotedName(path) + " " + change);
        // Nothing was read before a file that appeared: it starts the input, no restart.
        if (readAny) return kRestart;
        continue;
      }
      if (pauseUnlessStopped(kFollowPollMilliseconds)) return 0;
    }
  }

 private:
  // What happened to the file, when its content starts anew; null while it goes on.
  const char* lookAgain() {
    FileStatus now;
    if (statusOfName(path, now) != 0) {
      if (!missing) note(quotedName(path) + " has gone; waiting for it to come back");
      missing = true;
      return nullptr;
    }
    if (descriptor < 0 || !sameFile(now, opened)) {
      // What the writer put into the old file before replacing it is there by now.
      if (descriptor >= 0 && drainedOld < 1) {
        ++drainedOld;
        return nullptr;
      }
      const int fresh = openToRead(path);
      if (fresh < 0) return nullptr;  // not readable yet: try again later
      const bool appeared = descriptor < 0 && !readAny;
      if (descriptor >= 0) closeFile(descriptor);
      descriptor = fresh;
      statusOf(descriptor, opened);
      offset = 0;
      lastBytes.clear();
      missing = false;
      drainedOld = 0;
      return appeared ? "has appeared; following it"
                      : "has been replaced; following the new file from its start";
    }
    // A pipe's size says nothing: only a regular file can be truncated.
    if (regularFile(opened) && static_cast<long long>(now.st_size) < offset) {
      rewind(descriptor);
      offset = 0;
      lastBytes.clear();
      return "was truncated; reading it again from its start";
    }
    return nullptr;
  }

  // A file truncated and written again past the read position between two looks keeps
  // its size: the bytes just before the read position tell, when they are no longer the
  // ones that were read there.
  bool rewritten() {
    if (!regularFile(opened) || lastBytes.empty()) return false;
    // Shorter than the read position: a truncation, which lookAgain() tells as such.
    FileStatus status;
    if (statusOf(descriptor, status) != 0 || static_cast<long long>(status.st_size) < offset) {
      return false;
    }
    char now[kKeptBytes];
    const long long at = offset - static_cast<long long>(lastBytes.size());
    const long long got = readAt(descriptor, now, lastBytes.size(), at);
    return got >= 0 && std::string_view(now, static_cast<std::size_t>(got)) != lastBytes;
  }

  void keepLastBytes(const char* read, std::size_t size) {
    if (!regularFile(opened)) return;
    if (size >= kKeptBytes) {
      lastBytes.assign(read + size - kKeptBytes, kKeptBytes);
      return;
    }
    lastBytes.append(read, size);
    if (lastBytes.size() > kKeptBytes) lastBytes.erase(0, lastBytes.size() - kKeptBytes);
  }

  static constexpr std::size_t kKeptBytes = 64;

  std::string path;
  std::function<void(const std::string&)> note;
  int descriptor = -1;
  FileStatus opened{};
  long long offset = 0;
  bool missing = false;
  bool readAny = false;   // bytes have been read from some file of this name
  int drainedOld = 0;     // reads of the old file to its end since its replacement was seen
  std::string lastBytes;  // the last bytes read, up to kKeptBytes, of a regular file
};

}  // namespace

std::unique_ptr<ByteSource> openFollowed(const std::string& path,
                                         std::function<void(const std::string&)> note) {
  return std::make_unique<FollowSource>(path, std::move(note));
}

}  // namespace bootrom_classify
