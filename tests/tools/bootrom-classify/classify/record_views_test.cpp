// Records that are only written are written from views into the line; with a record hook
// (or a classifier of the test's own) they come from copies. Both must give the same
// bytes, at one job and at several, in every output form.
#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "bootrom.h"
#include "console_corpus.h"
#include "run_in_process.h"

namespace bootrom_classify {
namespace {

using testing::runInProcess;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::testing::ConsoleCorpus;

// Near-misses, random bytes, invalid UTF-8 and control bytes besides recognised lines.
std::string trickyCapture() {
  std::string text;
  for (const std::string& line : ConsoleCorpus(7).differentialLines(3000)) text += line + "\n";
  return text;
}

TEST(RecordViews, WriteWhatTheRecordsWrite) {
  const std::string path = ::testing::TempDir() + "record_views_capture.log";
  std::ofstream(path, std::ios::binary) << trickyCapture();
  ToolHooks throughRecords;
  throughRecords.classify = [](std::string_view line, std::list<ParsedMessage>& records) {
    Bootrom::parseLine(line, records, false);
  };
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--format", "jsonl"}, {"--lines", "exact"}}) {
    for (const char* jobs : {"1", "3"}) {
      std::vector<std::string> args = form;
      args.insert(args.end(), {"--jobs", jobs, path});
      const auto fromViews = runInProcess(args);
      const auto fromRecords = runInProcess(args, "", throughRecords);
      ASSERT_EQ(fromViews.status, 0);
      EXPECT_GT(fromViews.out.size(), 10000u);
      EXPECT_EQ(fromViews.out, fromRecords.out) << args.front() << " --jobs " << jobs;
      EXPECT_EQ(fromViews.err, fromRecords.err);
    }
  }
}

}  // namespace
}  // namespace bootrom_classify
