// A damaged gzip capture keeps what it held: everything zlib gave before the fault is
// classified and written, as `zcat` recovers it, before the fault is reported (exit 2),
// at any jobs and in every mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mav_control.h"
#include "run_in_process.h"

namespace bootrom_classify {
namespace {

using ::testing::HasSubstr;

// Sessions of downloads with numbered files, so that the compressed data spans several
// deflate blocks.
std::string capture() {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Both factors share no divisor with the modulus and i stays far below it, so no two uploads
    // get the same file name: i = 13 gives 102947 % 100003 = 2944, hence part2944.bin.
    const std::string file = "/fw/part" + std::to_string(i * 7919 % 100003) + ".bin";
    text += "DLM,Download Mode Version 3." + std::to_string(i) + "\n";
    text += "DLM,///Upload '" + file + "'. Do not cut power.///\n";
    text +=
        "DLM,[part" + std::to_string(i * 7919 % 100003) + ".bin] " + std::to_string(i % 97) + "%\n";
    text += "ECODE,E" + std::to_string(i * 31 % 9973) + "," + std::to_string(i % 13) + "\n";
  }
  return text;
}

// Compresses the whole text with one deflate call. 16 added to MAX_WBITS makes zlib write a gzip
// header and trailer instead of its own, and the trailer is what the damages below count back to
// from the end.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound is asked for after deflateInit2, so it covers these settings and the gzip wrapper.
  // With that much room a single Z_FINISH call can end the stream; the spare bytes are cut off by
  // total_out.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string written(const std::string& name, const std::string& bytes) {
  std::string path = ::testing::TempDir() + name;
  // The unnamed stream is closed at the end of this statement, so the bytes are on disk before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// What zcat writes of the file before it gives up.
std::string zcatOf(const std::string& path) {
  std::FILE* pipe = ::popen(("zcat '" + path + "' 2>/dev/null").c_str(), "r");
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

struct Damage {
  const char* name;
  std::function<std::string(const std::string& good)> make;
};

// The lambdas that alter bytes work on a copy, so each damage starts from the same good archive.
// The cut header keeps 6 of the 10 fixed header bytes, so nothing is recovered and the reference
// run reads empty input.
const Damage kDamages[] = {
    {"bad CRC",
     [](std::string d) {
       // A gzip member ends in a four-byte CRC and a four-byte length. This is the first CRC byte,
       // so the fault shows only after all the data is decompressed.
       d[d.size() - 8] ^= 0x5a;
       return d;
     }},
    {"bad length",
     [](std::string d) {
       d[d.size() - 2] ^= 0x5a;
       return d;
     }},
    {"cut header", [](const std::string& d) { return d.substr(0, 6); }},
    {"cut data", [](const std::string& d) { return d.substr(0, d.size() / 2); }},
    {"garbage in the middle",
     [](std::string d) {
       // Overwrites 64 bytes in place, so the archive keeps its size and its trailer.
       d.replace(d.size() / 2, 64, std::string(64, '\xff'));
       return d;
     }},
    {"a good member after a bad one",
     [](const std::string& d) {
       std::string bad = d;
       bad[bad.size() - 8] ^= 0x5a;
       return bad + d;
     }},
};

class DamagedArchive : public ::testing::Test {
 protected:
  void SetUp() override { mav::setOutput("off"); }
};

TEST_F(DamagedArchive, KeepsWhatZcatRecoversInEveryMode) {
#if defined(_WIN32)
  GTEST_SKIP() << "zcat, the reference, is not there under Windows";
#endif
  const std::string good = gzipped(capture());
  const std::vector<std::vector<std::string>> modes = {
      {"--jobs", "1"}, {"--jobs", "4"}, {"--count"}, {"--format", "jsonl", "--jobs", "3"}};
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    const std::string path = written("damaged.log.gz", damage.make(good));
    const std::string recovered = zcatOf(path);
    for (std::vector<std::string> mode : modes) {
      SCOPED_TRACE(::testing::PrintToString(mode));
      // The reference run takes the recovered text on standard input, so it must come before the
      // path joins the arguments.
      const testing::ToolRun expected = testing::runInProcess(mode, recovered);
      mode.push_back(path);
      const testing::ToolRun damaged = testing::runInProcess(mode);
      EXPECT_EQ(damaged.out, expected.out);
      EXPECT_EQ(damaged.status, 2);
      EXPECT_THAT(damaged.err, HasSubstr("cannot read '" + path + "': "));
      EXPECT_THAT(damaged.err, HasSubstr(" at byte "));
    }
    const auto report =
        nlohmann::json::parse(testing::runInProcess({"--report", "json", path}).out);
    const auto whole =
        nlohmann::json::parse(testing::runInProcess({"--report", "json"}, recovered).out);
    EXPECT_EQ(report["records"], whole["records"]);
    EXPECT_EQ(report["sessions"].size(), whole["sessions"].size());
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace bootrom_classify
