// File names are UTF-8 everywhere in the tool: as the command line gives them, as a
// folder walk finds them and as messages show them. Windows keeps names in UTF-16 and
// reads a narrow name in the machine's ANSI code page, so on Windows every file is opened
// and looked at through the wide-character calls with the name converted here; elsewhere
// the name goes to the system as it is.
//
//   const int fd = openToRead(name);                 // -1 and errno, as open()
//   std::FILE* report = openFile(name, "wb");        // null and errno, as fopen()
//   const std::filesystem::path p = std::filesystem::u8path(name);  // for std::filesystem
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "utf16_text.h"

namespace bootrom_classify {

#if defined(_WIN32)
using FileStatus = struct _stat64;
#else
using FileStatus = struct stat;
#endif

// Opens the file of that name for reading (binary on Windows, close-on-exec elsewhere): a
// descriptor, or -1 with errno set (EILSEQ for a name that is not UTF-8).
int openToRead(const std::string& name);

// The status of the file of that name, as stat(): 0, or -1 with errno set.
int statusOfName(const std::string& name, FileStatus& status);

// std::fopen of the file of that name: null with errno set when it cannot be opened.
std::FILE* openFile(const std::string& name, const char* mode);

}  // namespace bootrom_classify
