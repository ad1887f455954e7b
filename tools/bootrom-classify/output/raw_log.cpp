#include "raw_log.h"

#include "descriptor_output.h"
#include "utf16_text.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

// The one place the file is opened: a new file, or with `append` an existing one at its
// end. A descriptor, or -1 with errno set.
int openLogDescriptor(const std::string& path, bool append) {
  const int how = O_WRONLY | O_CREAT | (append ? O_APPEND : O_EXCL);
#if defined(_WIN32)
  // The name is UTF-8, as every name in the tool: opened through the wide-character call.
  const std::optional<std::u16string> wide = utf16FromUtf8(path);
  if (!wide) {
    errno = EILSEQ;
    return -1;
  }
  const std::wstring name(wide->begin(), wide->end());
  return ::_wopen(name.c_str(), how | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), how | O_CLOEXEC, 0666);
#endif
}

std::tm localTime(std::time_t when) {
  std::tm out{};
#if defined(_WIN32)
  localtime_s(&out, &when);
#else
  localtime_r(&when, &out);
#endif
  return out;
}

std::string folderEntry(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

std::string datedLogName(std::chrono::system_clock::time_point now, int attempt) {
  const std::tm at = localTime(std::chrono::system_clock::to_time_t(now));
  char text[64];
  std::strftime(text, sizeof text, "bootrom-console-%Y%m%d-%H%M%S", &at);
  std::string name = text;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".log";
}

std::unique_ptr<RawLog> RawLog::open(const std::string& path, bool append,
                                     std::chrono::system_clock::time_point now) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    // A name of its own even with `append`: two runs in the same second get -2, -3, ...
    for (int attempt = 1;; ++attempt) {
      const std::string name = folderEntry(path, datedLogName(now, attempt));
      const int descriptor = openLogDescriptor(name, false);
      if (descriptor >= 0) return std::unique_ptr<RawLog>(new RawLog(name, descriptor, true));
      if (errno != EEXIST || attempt == 100) throw RawLogError(name, std::strerror(errno), false);
    }
  }
  const bool made = !append || !identityOfName(path);
  const int descriptor = openLogDescriptor(path, append);
  if (descriptor < 0) {
    const int why = errno;
    throw RawLogError(path, std::strerror(why), why == EEXIST);
  }
  return std::unique_ptr<RawLog>(new RawLog(path, descriptor, made));
}

RawLog::~RawLog() { closeDescriptor(); }

void RawLog::closeDescriptor() {
  if (descriptor < 0) return;
#if defined(_WIN32)
  ::_close(descriptor);
#else
  ::close(descriptor);
#endif
  descriptor = -1;
}

void RawLog::removeIfMade() {
  closeDescriptor();  // Windows removes no file that is open
  failed = true;      // nothing more is written
  if (!made) return;
  made = false;
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(name), ignored);
}

std::optional<std::string> RawLog::write(const char* bytes, std::size_t size) {
  if (failed) return std::nullopt;
  const int error = writeAllBytes(descriptor, bytes, size);
  if (error == 0) return std::nullopt;
  failed = true;
  return std::string(std::strerror(error));
}

}  // namespace bootrom_classify
