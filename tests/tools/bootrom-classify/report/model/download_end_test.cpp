// When a live download is over (downloadOver), and a run ended by its time limit.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "download_report.h"
#include "report_exit.h"
#include "report_test_support.h"

namespace bootrom_classify {
namespace {

using testing::feedLines;
using testing::splitLines;

constexpr const char* kBanner = "DLM,Download Mode Version 3.14\n";
constexpr const char* kUpload = "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n";
constexpr const char* kDone = "DLM,[a.bin] Upgrading complete\n";

struct EndCase {
  const char* name;
  std::string capture;  // after the banner
  bool overAtOnce;      // downloadOver(false)
  bool overSettled;     // downloadOver(true)
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class DownloadEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DownloadEnd, IsOverWhenEveryFileEndedAndAClosingLineOrQuietFollowed) {
  DownloadReport report;
  report.beginInput("port");
  feedLines(report, splitLines(kBanner + GetParam().capture));
  EXPECT_EQ(report.downloadOver(false), GetParam().overAtOnce);
  EXPECT_EQ(report.downloadOver(true), GetParam().overSettled);
}

const std::string kUploaded = std::string(kUpload) + kDone;

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadEnd,
    ::testing::Values(
        EndCase{"BannerOnly", "", false, false},
        EndCase{"DeepSleepWithNoFile", "DLM,DEEPSLEEP IN\n", false, false},
        EndCase{"FileRunning", std::string(kUpload) + "DLM,[a.bin] 50%\n", false, false},
        EndCase{"FileRunningThenReboot", std::string(kUpload) + "EXT,+++ REBOOT +++\n", false,
                false},
        EndCase{"FileOkNothingAfter", kUploaded, false, true},
        EndCase{"FileOkThenDeepSleep", kUploaded + "DLM,DEEPSLEEP OUT\n", true, true},
        EndCase{"FileOkThenResetKeyRequest",
                kUploaded + "EXT,--- Please hit Reset Key to start shutdown. ---\n", true, true},
        EndCase{"FileOkThenRebootThenErrorCode",
                kUploaded + "EXT,+++ REBOOT +++\n" + "ECODE,E1203,7,watchdog expired\n", true,
                true},
        EndCase{"FailedThenNothing", std::string(kUpload) + "DLM,[/fw/a.bin /Upload] NG!\n", false,
                true},
        // A retry after the closing line: running again.
        EndCase{"RetryAfterReboot", kUploaded + "EXT,+++ REBOOT +++\n" + kUpload, false, false},
        EndCase{
            "NextFileAfterDeepSleep",
            kUploaded + "DLM,DEEPSLEEP IN\n" + "DLM,///Upload '/fw/b.bin'. Do not cut power.///\n",
            false, false},
        // A new banner opens a session of its own, with no file yet.
        EndCase{"NewSessionAfterClosedOne",
                kUploaded + "DLM,DEEPSLEEP IN\n" + kBanner + "DLM,DEEPSLEEP OUT\n", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadEnd, NothingIsOverAfterTheInputEnded) {
  DownloadReport report;
  feedLines(report, splitLines(std::string(kBanner) + kUploaded + "DLM,DEEPSLEEP IN\n"));
  ASSERT_TRUE(report.downloadOver(false));
  report.finish();
  EXPECT_FALSE(report.downloadOver(true));
}

// The time limit before the download was over: never a success, exit 4 whatever the
// session holds; over by then: the report's own verdict and status.
TEST(DownloadEnd, TimeLimitDecidesTheStatusOnlyWithoutAVerdict) {
  struct Limit {
    std::string capture;
    bool reached;
    Verdict verdict;
    int status;
  };
  const Limit limits[] = {
      {kUploaded, false, Verdict::Incomplete, ReportExit_Unfinished},
      {std::string(kUpload) + "DLM,[/fw/a.bin /Upload] NG!\n", false, Verdict::Failed,
       ReportExit_Unfinished},
      {"", false, Verdict::Incomplete, ReportExit_Unfinished},
      {kUploaded + "DLM,DEEPSLEEP IN\n", true, Verdict::Succeeded, ReportExit_AllSucceeded},
      {std::string(kUpload) + "DLM,[/fw/a.bin /Upload] NG!\nDLM,DEEPSLEEP IN\n", true,
       Verdict::Failed, ReportExit_DownloadFailed},
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.capture);
    DownloadReport report;
    feedLines(report, splitLines(kBanner + limit.capture));
    report.markTimeLimit({"90s", limit.reached});
    report.finish();
    EXPECT_EQ(report.sessionVerdict(0), limit.verdict);
    EXPECT_EQ(reportExitStatus(report), limit.status);
  }
  // No record at all: still unfinished, not "no boot-ROM line".
  DownloadReport silent;
  silent.markTimeLimit({"1s", false});
  silent.finish();
  EXPECT_EQ(reportExitStatus(silent), ReportExit_Unfinished);
}

}  // namespace
}  // namespace bootrom_classify
