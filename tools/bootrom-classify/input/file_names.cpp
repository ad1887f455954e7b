#include "file_names.h"

#include <cerrno>

#include "utf8_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

constexpr char32_t kReplacement = 0xfffd;

bool highSurrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool lowSurrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

void appendUtf8(std::string& out, char32_t c) {
  const auto put = [&out](unsigned bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xc0 | (c >> 6));
    put(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    put(0xe0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3f));
    put(0x80 | (c & 0x3f));
  } else {
    put(0xf0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3f));
    put(0x80 | ((c >> 6) & 0x3f));
    put(0x80 | (c & 0x3f));
  }
}

#if defined(_WIN32)
// The name for the wide-character calls; nothing (and errno EILSEQ) when it is not UTF-8.
std::optional<std::wstring> wideName(const std::string& name) {
  const std::optional<std::u16string> utf16 = utf16FromUtf8(name);
  if (!utf16) {
    errno = EILSEQ;
    return std::nullopt;
  }
  return std::wstring(utf16->begin(), utf16->end());
}
#endif

}  // namespace

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character c = utf8CharacterAt(utf8, at);
    if (!c.wellFormed) return std::nullopt;
    at += c.length;
    if (c.codePoint < 0x10000) {
      utf16.push_back(static_cast<char16_t>(c.codePoint));
    } else {
      const char32_t above = c.codePoint - 0x10000;
      utf16.push_back(static_cast<char16_t>(0xd800 + (above >> 10)));
      utf16.push_back(static_cast<char16_t>(0xdc00 + (above & 0x3ff)));
    }
  }
  return utf16;
}

std::string utf8FromUtf16(std::u16string_view utf16) {
  std::string utf8;
  utf8.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    if (highSurrogate(unit) && at + 1 < utf16.size() && lowSurrogate(utf16[at + 1])) {
      appendUtf8(utf8, 0x10000 + ((char32_t{unit} - 0xd800) << 10) + (utf16[++at] - 0xdc00));
    } else if (highSurrogate(unit) || lowSurrogate(unit)) {
      appendUtf8(utf8, kReplacement);
    } else {
      appendUtf8(utf8, unit);
    }
  }
  return utf8;
}

#if defined(_WIN32)

int openToRead(const std::string& name) {
  const std::optional<std::wstring> wide = wideName(name);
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

int openToRead(const std::string& name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

int statusOfName(const std::string& name, FileStatus& status) {
  return ::stat(name.c_str(), &status);
}

std::FILE* openFile(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

#endif

}  // namespace bootrom_classify
