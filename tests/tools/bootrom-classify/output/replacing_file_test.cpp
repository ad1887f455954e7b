// The -o file written whole or not at all, and files told apart by identity: an old file
// untouched until the new one is whole, no temporary left beside it, the mode and a link
// kept; a FIFO written directly; the same file found under other names, FIFOs included.
#include "replacing_file.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_identity.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

namespace fs = std::filesystem;

class ReplacingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("replacing-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The names in the folder, so that a temporary left behind shows.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder;
};

TEST_F(ReplacingFiles, TheOldFileStaysUntilTheNewOneIsCommitted) {
  const fs::path report = folder / "report.txt";
  std::ofstream(report, std::ios::binary) << "old report\n";
  {
    ReplacingFile file(report.string());
    ASSERT_EQ(file.error(), 0);
    file.write("new ", 4);
    EXPECT_EQ(fileText(report), "old report\n");  // halfway: the old one is still there
    EXPECT_EQ(names().size(), 2u);
    file.write("report\n", 7);
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(fileText(report), "new report\n");
  EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReplacingFiles, WithoutCommitNothingChangesAndNoTemporaryIsLeft) {
  const fs::path report = folder / "report.txt";
  std::ofstream(report, std::ios::binary) << "old report\n";
  {
    ReplacingFile file(report.string());
    file.write("half a rep", 10);
  }  // an exception, a failed run: no commit
  {
    ReplacingFile file((folder / "new.txt").string());
    file.write("half", 4);
  }
  EXPECT_EQ(fileText(report), "old report\n");
  EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReplacingFiles, WhatCannotBeWrittenIsTheSystemsReasonAndLeavesNothing) {
  // A folder of that name; a folder that is not there.
  for (const fs::path& path : {folder / "sub", folder / "missing" / "report.txt"}) {
    SCOPED_TRACE(path.string());
    if (path.filename() == "sub") fs::create_directory(path);
    ReplacingFile file(path.string());
    file.write("text", 4);
    EXPECT_NE(file.commit(), 0);
    EXPECT_FALSE(fs::exists(folder / "missing"));
  }
  EXPECT_EQ(names(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

TEST_F(ReplacingFiles, TheSameFileIsFoundUnderEveryName) {
  const fs::path capture = folder / "console.log";
  std::ofstream(capture, std::ios::binary) << "DLM,Download Mode Version 3.14\n";
  const fs::path other = folder / "other.log";
  std::ofstream(other, std::ios::binary) << "x";
  fs::create_hard_link(capture, folder / "hard.log");
  const std::optional<FileIdentity> identity = identityOfName(capture.string());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identityOfName((folder / "hard.log").string()), identity);
  EXPECT_EQ(identityOfName((folder / ".." / folder.filename() / "console.log").string()), identity);
  EXPECT_NE(identityOfName(other.string()), identity);
  EXPECT_FALSE(identityOfName((folder / "missing.log").string()));
  std::FILE* open = std::fopen(capture.string().c_str(), "rb");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(identityOfStream(open), identity);
  std::fclose(open);
  EXPECT_FALSE(identityOfStream(nullptr));
}

// Windows gives these names to devices in every folder: never renamed into, and one
// identity for each spelling of the same device.
TEST(WindowsDeviceNames, AreKnownInEverySpellingAndNothingElseIs) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"NUL", "NUL"},
      {"nul", "NUL"},
      {"C:\\reports\\nul.html", "NUL"},
      {"out/con.txt", "CON"},
      {"COM3:", "COM3"},
      {"\\\\.\\COM10", "COM10"},
      {"//./com7", "COM7"},
      {"lpt9", "LPT9"},
      {"COM0", std::nullopt},
      {"COM10", std::nullopt},
      {"console.log", std::nullopt},
      {"nullable.txt", std::nullopt},
      {"reports\\aux-files\\a.log", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, device] : cases) {
    EXPECT_EQ(windowsDeviceName(name), device) << name;
  }
}

#if !defined(_WIN32)

TEST_F(ReplacingFiles, TheNewFileKeepsTheOldModeAndTheLinkStays) {
  const fs::path report = folder / "report.txt";
  std::ofstream(report, std::ios::binary) << "old\n";
  ASSERT_EQ(::chmod(report.c_str(), 0640), 0);
  fs::create_symlink("report.txt", folder / "latest.txt");
  ReplacingFile file((folder / "latest.txt").string());
  file.write("new\n", 4);
  ASSERT_EQ(file.commit(), 0);
  EXPECT_TRUE(fs::is_symlink(folder / "latest.txt"));
  EXPECT_EQ(fileText(report), "new\n");
  struct stat status;
  ASSERT_EQ(::stat(report.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(ReplacingFiles, AFifoIsWrittenDirectlyAndKnownWithoutOpeningIt) {
  const fs::path fifo = folder / "report.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Looked at by name while nobody has it open: an open() would wait for a writer.
  const std::optional<FileIdentity> identity = identityOfName(fifo.string());
  ASSERT_TRUE(identity);
  std::string read;
  std::thread reader([&] { read = fileText(fifo); });
  {
    ReplacingFile file(fifo.string());
    file.write("report\n", 7);
    EXPECT_EQ(file.commit(), 0);
  }
  reader.join();
  EXPECT_EQ(read, "report\n");
  EXPECT_EQ(names(), std::vector<std::string>{"report.fifo"});
  const int descriptor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(identityOfDescriptor(descriptor), identity);
  ::close(descriptor);
}

#endif

}  // namespace
}  // namespace bootrom_classify
