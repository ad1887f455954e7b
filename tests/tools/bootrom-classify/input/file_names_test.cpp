// File names between the tool's UTF-8 and Windows' UTF-16, and files opened by names
// outside ASCII through the calls that the tool uses (the wide-character ones on Windows).
#include "file_names.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bootrom_classify {
namespace {

TEST(FileNames, Utf8AndUtf16RoundTrip) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"capture.log", u"capture.log"},
      {"\xc3\xa9.log", u"\u00e9.log"},                          // é: two bytes, one unit
      {"\xe6\x97\xa5\xe6\x9c\xac.log", u"\u65e5\u672c.log"},    // 日本: three bytes each
      {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},                    // 😀: a surrogate pair
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", u"\uffff\xdbff\xdfff"},  // the last of each length
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(FileNames, NamesThatAreNotUtf8AreRefused) {
  for (const char* bytes : {
           "\xe9.log",          // Latin-1 é
           "a\x80",             // a stray continuation byte
           "\xc0\xaf",          // an overlong '/'
           "\xed\xa0\x80",      // a surrogate written in UTF-8
           "\xe6\x97",          // a character cut short
           "\xf4\x90\x80\x80",  // past U+10FFFF
       }) {
    EXPECT_EQ(utf16FromUtf8(bytes), std::nullopt) << bytes;
  }
}

TEST(FileNames, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string replacement = "\xef\xbf\xbd";
  EXPECT_EQ(utf8FromUtf16(u"a\xd83d"), "a" + replacement);  // high at the end
  EXPECT_EQ(utf8FromUtf16(u"\xde00z"), replacement + "z");  // low alone
  EXPECT_EQ(utf8FromUtf16(u"\xd83d\xd83d\xde00"), replacement + "\xf0\x9f\x98\x80");
}

// Written, looked at and read by a name outside ASCII; the folder then holds a file of
// exactly that name, which a narrow call in another code page would not have made.
TEST(FileNames, FilesAreOpenedByTheirUtf8Names) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "bootrom-classify-file-names";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string name = folder.u8string() + "/\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9.log";

  std::FILE* written = openFile(name, "wb");
  ASSERT_NE(written, nullptr) << errno;
  std::fputs("DLM,DEEPSLEEP IN\n", written);
  std::fclose(written);

  FileStatus status{};
  ASSERT_EQ(statusOfName(name, status), 0);
  EXPECT_EQ(status.st_size, 17);
  const int descriptor = openToRead(name);
  ASSERT_GE(descriptor, 0) << errno;
  char read[32] = {};
#if defined(_WIN32)
  EXPECT_EQ(::_read(descriptor, read, sizeof read), 17);
  ::_close(descriptor);
#else
  EXPECT_EQ(::read(descriptor, read, sizeof read), 17);
  ::close(descriptor);
#endif
  EXPECT_STREQ(read, "DLM,DEEPSLEEP IN\n");

  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found.push_back(entry.path().filename().u8string());
  }
  EXPECT_EQ(found, std::vector<std::string>{"\xe6\x97\xa5\xe6\x9c\xac-\xc3\xa9.log"});
  EXPECT_EQ(openToRead(folder.u8string() + "/missing.log"), -1);
  EXPECT_EQ(errno, ENOENT);
#if defined(_WIN32)
  // Not UTF-8: refused by name, before Windows could guess at it.
  EXPECT_EQ(openToRead(folder.u8string() + "/\xe9.log"), -1);
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_EQ(openFile(folder.u8string() + "/\xe9.log", "wb"), nullptr);
  EXPECT_EQ(errno, EILSEQ);
#endif
  fs::remove_all(folder);
}

}  // namespace
}  // namespace bootrom_classify
