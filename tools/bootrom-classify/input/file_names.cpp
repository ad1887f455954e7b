#include "file_names.h"

#include <cerrno>

#include "descriptor_calls.h"
#include "utf16_text.h"

namespace bootrom_classify {

namespace {

#if defined(_WIN32)
// The name for the wide-character calls; nothing (and errno EILSEQ) when it is not UTF-8.
std::optional<std::wstring> wideName(const std::string& name) {
  const std::optional<std::u16string> utf16 = utf16FromUtf8(name);
  if (!utf16) {
    errno = EILSEQ;
    return std::nullopt;
  }
  // Windows wchar_t holds one UTF-16 unit, so a surrogate pair stays two elements.
  return std::wstring(utf16->begin(), utf16->end());
}
#endif

}  // namespace

#if defined(_WIN32)

int openToRead(const std::string& name) {
  const std::optional<std::wstring> wide = wideName(name);
  // Without _O_BINARY the C runtime would turn CR LF into LF and take Ctrl-Z as the end.
  return wide ? ::_wopen(wide->c_str(), _O_RDONLY | _O_BINARY) : -1;
}

int statusOfName(const std::string& name, FileStatus& status) {
  const std::optional<std::wstring> wide = wideName(name);
  return wide ? ::_wstat64(wide->c_str(), &status) : -1;
}

std::FILE* openFile(const std::string& name, const char* mode) {
  const std::optional<std::wstring> wide = wideName(name);
  const std::optional<std::wstring> wideMode = wideName(mode);
  return wide && wideMode ? ::_wfopen(wide->c_str(), wideMode->c_str()) : nullptr;
}

#else

// An open interrupted by a signal is not retried here: openDescriptorFile needs the EINTR to
// notice a stop.
int openToRead(const std::string& name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

int statusOfName(const std::string& name, FileStatus& status) {
  return ::stat(name.c_str(), &status);
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

#endif

}  // namespace bootrom_classify
