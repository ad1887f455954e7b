#include "file_identity.h"

#include <cctype>
#include <cstring>
#include <functional>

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

namespace {

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<std::string> windowsDeviceName(const std::string& name) {
  for (const char* space : {"\\\\.\\", "//./"}) {
    if (name.rfind(space, 0) == 0 && name.size() > 4) return upperCase(name.substr(4));
  }
  std::string stem = name.substr(name.find_last_of("/\\") + 1);  // npos + 1: all of it
  stem = upperCase(stem.substr(0, stem.find('.')));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == ':')) stem.pop_back();
  const bool numbered = stem.size() == 4 &&
                        (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                        stem[3] >= '1' && stem[3] <= '9';
  if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return stem;
  return std::nullopt;
}

#if defined(_WIN32)

namespace {

// Device names are no files: their identity is the name, on a volume no disk has.
constexpr std::uint64_t kDeviceVolume = ~std::uint64_t{0};

// The 128-bit file id where the system has one (Windows 8 on; Wine gives it also for a
// standard input redirected from a file, where GetFileInformationByHandle fails), else
// the 64-bit file index; the low half of the one is the other on NTFS.
std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof id.FileId.Identifier, "a 128-bit id");
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    return FileIdentity{id.VolumeSerialNumber, halves[0] ^ halves[1]};
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> identityOfName(const std::string& name) {
  if (const std::optional<std::string> device = windowsDeviceName(name)) {
    return FileIdentity{kDeviceVolume, std::hash<std::string>{}(*device)};
  }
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
