#include "file_identity.h"

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "utf16_text.h"
#else
#include <stdio.h>
#include <sys/stat.h>
#endif

namespace bootrom_classify {

#if defined(_WIN32)

namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &information)) {
    return std::nullopt;
  }
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> identityOfName(const std::string& name) {
  const std::optional<std::u16string> utf16 = utf16FromUtf8(name);
  if (!utf16) return std::nullopt;
  const std::wstring wide(utf16->begin(), utf16->end());
  // Only what lies on a disk: opening a serial port's name, even without access, would
  // take it from the run that reads it.
  struct _stat64 status;
  if (::_wstat64(wide.c_str(), &status) != 0 || (status.st_mode & (_S_IFREG | _S_IFDIR)) == 0) {
    return std::nullopt;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> identityOfDescriptor(int descriptor) {
  if (descriptor < 0) return std::nullopt;
  return identityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
}

std::optional<FileIdentity> identityOfStream(std::FILE* stream) {
  return stream ? identityOfDescriptor(::_fileno(stream)) : std::nullopt;
}

#else

namespace {

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identityOfName(const std::string& name) {
  struct stat status;
  if (name.empty() || ::stat(name.c_str(), &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<FileIdentity> identityOfDescriptor(int descriptor) {
  struct stat status;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<FileIdentity> identityOfStream(std::FILE* stream) {
  return stream ? identityOfDescriptor(::fileno(stream)) : std::nullopt;
}

#endif

}  // namespace bootrom_classify
