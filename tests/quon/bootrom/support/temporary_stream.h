// A stream that reads back a given text, from a file of the running test's own in the
// test's temporary folder; the file goes when the stream does.
//
//   TemporaryStream in("line\n");
//   BatchReader reader(in.get());
//
// It stands in for std::tmpfile(), which on Windows makes its files in the root of the
// drive, where a test may lack the right to write and where test processes running side
// by side collide.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace zib::telvik::quon::testing {

class TemporaryStream {
 public:
  explicit TemporaryStream(const std::string& content) : path_(uniquePath()) {
    if (std::FILE* out = std::fopen(path_.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), out);
      std::fclose(out);
    }
    file_ = std::fopen(path_.c_str(), "rb");
  }
  ~TemporaryStream() {
    if (file_) std::fclose(file_);
    std::remove(path_.c_str());
  }
  TemporaryStream(const TemporaryStream&) = delete;
  TemporaryStream& operator=(const TemporaryStream&) = delete;

  std::FILE* get() const { return file_; }

 private:
  // Named after the test, which runs in one process at a time, and numbered within it.
  static std::string uniquePath() {
    static int made = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return ::testing::TempDir() + "kels_stream_" + name + "_" + std::to_string(++made);
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace zib::telvik::quon::testing
