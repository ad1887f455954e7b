// Standard output's writes on a thread of their own: the bytes leave in the order put,
// a flush returns once everything put before it is written, and a failed write fails the
// stream with the system's reason, as writes on the calling thread do.
#include "descriptor_output.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

namespace bootrom_classify {
namespace {

using kels::testing::fileText;

namespace fs = std::filesystem;

int descriptorOf(std::FILE* file) {
#if defined(_WIN32)
  return _fileno(file);
#else
  return fileno(file);
#endif
}

TEST(WritesOnThread, KeepTheOrderAndAFlushWaitsForTheBytes) {
  const fs::path path = fs::temp_directory_path() /
                        ("bootrom_writes_on_thread_" + std::to_string(std::random_device()()));
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    DescriptorOutput buffer(descriptorOf(file));
    std::ostream out(&buffer);
    const WritesOnThread writes(buffer);
    std::mt19937 random(7);
    // Single bytes, short texts and texts of several buffers, each told apart by its bytes.
    for (int i = 0; i < 400; ++i) {
      const std::size_t size = i % 50 == 0 ? (std::size_t(1) << 20) * 3 + 17 : random() % 300;
      std::string piece(size, static_cast<char>('a' + i % 26));
      if (i % 7 == 0) piece = std::to_string(i);
      if (i % 11 == 0) {
        out.put('|');
        expected += '|';
      }
      out << piece;
      expected += piece;
      if (i % 97 == 0) {
        out.flush();
        ASSERT_TRUE(out);
        EXPECT_EQ(fs::file_size(path), expected.size()) << i;
      }
    }
    EXPECT_TRUE(out);
  }  // everything written once the writes on the thread end
  std::fclose(file);
  const std::string written = fileText(path);
  fs::remove(path);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

#if !defined(_WIN32)
TEST(WritesOnThread, AFailedWriteFailsTheStreamWithItsReason) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  DescriptorOutput buffer(descriptorOf(full));
  std::ostream out(&buffer);
  {
    const WritesOnThread writes(buffer);
    const std::string block(std::size_t(1) << 20, 'x');
    for (int i = 0; i < 8 && out; ++i) out << block;
    out.flush();
    EXPECT_FALSE(out);
  }
  EXPECT_EQ(buffer.error(), ENOSPC);
  EXPECT_EQ(writeErrorText(out), std::strerror(ENOSPC));
  std::fclose(full);
}
#endif

}  // namespace
}  // namespace bootrom_classify
