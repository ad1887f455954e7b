// Several files in one run, read at once by the jobs: for any number of jobs the output,
// the messages in their place between the records, and the exit status are byte for byte
// those of one job, in every mode, over random sets of files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classify_tool.h"
#include "console_corpus.h"
#include "gzip_text.h"
#include "mav_control.h"
#include "run_in_process.h"
#include "temporary_stream.h"
#include "under_sanitizer.h"

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;

// What a run wrote, standard output and error in one stream as a terminal shows them.
struct Seen {
  int status;
  std::string both;
};

Seen runTogether(std::vector<std::string> args) {
  args.insert(args.begin(), "bootrom-classify");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  zib::telvik::quon::testing::TemporaryStream in("");
  std::ostringstream both;
  const int status =
      runClassifyTool(static_cast<int>(argv.size()), argv.data(), in.get(), both, both, {});
  return {status, both.str()};
}

class ManyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mav::setOutput("off");
    folder = testing::uniqueFolder("bootrom_many_files");
  }
  void TearDown() override { fs::remove_all(fs::u8path(folder)); }

  // A random set of files: empty ones, a few lines, some hundred KiB, several MiB (at most
  // two), plain or gzip, one cut off inside its archive, one with a line over --max-line,
  // and names that do not exist. Written under `sub`, listed in the order given.
  std::vector<std::string> randomSet(std::uint32_t seed, const std::string& sub) {
    std::mt19937 random(seed);
    zib::telvik::quon::testing::ConsoleCorpus corpus(seed);
    const fs::path at = fs::u8path(folder) / sub;
    fs::create_directories(at);
    std::vector<std::string> paths;
    int large = 0;
    const int count = 4 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      const std::string name = "f" + std::to_string(100 + i);
      std::string text;
      switch (random() % 7) {
        case 0:
          paths.push_back((at / (name + ".missing")).u8string());
          continue;
        case 1:
          break;  // empty
        case 2:
          text = corpus.fieldCapture(1 + random() % 20);
          break;
        case 3:
          text = corpus.downloadCapture(2000 + random() % 8000);
          break;
        case 4:
          text = corpus.fieldCapture(3000 + random() % 6000) + std::string(70000, 'x') + "\n" +
                 corpus.fieldCapture(50);
          break;
        default:
          text = large < 2 ? corpus.downloadCapture(40000 + random() % 80000)
                           : corpus.fieldCapture(500);
          large += 1;
      }
      if (!text.empty() && random() % 4 == 0) text.pop_back();  // no line feed at its end
      std::string bytes = text;
      std::string file = name + ".log";
      if (random() % 3 == 0) {
        bytes = testing::gzipText(text, 1);
        file += ".gz";
        if (random() % 4 == 0) bytes.resize(bytes.size() * 2 / 3);
      }
      const fs::path path = at / file;
      std::ofstream(path, std::ios::binary) << bytes;
      paths.push_back(path.u8string());
    }
    return paths;
  }

  std::string folder;
};

const std::vector<std::vector<std::string>> kModes = {
    {},
    {"--format", "jsonl"},
    {"--count"},
    {"--count", "--format", "jsonl"},
    {"--report", "text"},
    {"--report", "json"},
    {"--report", "junit"},
    {"--lines", "exact", "--format", "jsonl"},
};

TEST_F(ManyFiles, AnyJobsGiveTheOutputOfOneJobInEveryMode) {
  for (std::uint32_t seed = 1; seed <= kels::testing::repeats(3); ++seed) {
    const std::vector<std::string> files = randomSet(seed, "set" + std::to_string(seed));
    for (const std::vector<std::string>& mode : kModes) {
      std::vector<std::string> args = mode;
      args.insert(args.end(), {"--max-line", "64K", "--jobs", "1"});
      args.insert(args.end(), files.begin(), files.end());
      const Seen one = runTogether(args);
      ASSERT_FALSE(one.both.empty());
      for (const char* jobs : {"2", "7"}) {
        args[mode.size() + 3] = jobs;
        const Seen many = runTogether(args);
        EXPECT_EQ(many.status, one.status) << "seed " << seed << " jobs " << jobs;
        EXPECT_TRUE(many.both == one.both)
            << "seed " << seed << " jobs " << jobs << " mode " << ::testing::PrintToString(mode);
      }
    }
  }
}

// -r walks the folder in name order; read at once, the files keep that order.
TEST_F(ManyFiles, AFolderReadAtOnceKeepsItsOrder) {
  const std::vector<std::string> files = randomSet(11, "tree");
  for (const std::vector<std::string>& mode : {kModes[0], kModes[3]}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--jobs", "1", "-r", folder + "/tree"});
    const Seen one = runTogether(args);
    args[mode.size() + 1] = "6";
    const Seen many = runTogether(args);
    EXPECT_EQ(many.status, one.status);
    EXPECT_TRUE(many.both == one.both) << ::testing::PrintToString(mode);
  }
}

}  // namespace
}  // namespace bootrom_classify
