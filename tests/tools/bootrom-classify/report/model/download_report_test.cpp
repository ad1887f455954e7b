// The session model on small captures, each with the report it must give.
#include "download_report.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "progress_percent.h"
#include "report_exit.h"
#include "report_test_support.h"

namespace bootrom_classify {
namespace {

using testing::digest;
using testing::reportOf;

// One row of the table: a capture, the digest its report must give and the exit status that
// follows from that report.
struct Case {
  const char* name;
  // Lines end in a newline and are numbered from 1, whether recognised or not; the digest's line
  // numbers refer to these.
  const char* capture;
  const char* report;  // the digest
  int exitStatus;
};

const Case kCases[] = {
    {"CleanDownload",
     "DLM,------------ Download Mode ------------\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] 50%\n"
     "DLM,[a.bin] Upgrading complete\n"
     "EXT,+++ REBOOT +++\n",
     "session succeeded lines 1-7 banner 1 shell 3 ended input\n"
     "file /fw/a.bin upload ok tries 1 [ok] 50%\n"
     "event reboot 7\n",
     ReportExit_AllSucceeded},
    {"FailedUploadRetriedToSuccess",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] 40%\n"
     "DLM,[/fw/a.bin /Upload] NG!\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] 100%\n"
     "DLM,[a.bin] OK\n",
     "session succeeded lines 1-7 banner 1 ended input\n"
     "file /fw/a.bin upload ok tries 2 [failed ok] 100%\n",
     ReportExit_AllSucceeded},
    {"FailureNeverRecovered",
     "ECODE,E17,3,flash\n"
     "DLM,------------ Download Mode ------------\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] Upgrading complete\n"
     "DLM,///Upload '/fw/b.bin'. Do not cut power.///\n"
     "DLM,[b.bin] 20%\n"
     "DLM,[b.bin] Checksum NOK\n"
     "EXT,--- Please hit Reset Key to start shutdown. ---\n",
     "session failed lines 1-8 banner 2 ended input\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n"
     "file /fw/b.bin upload failed tries 1 [failed] 20%\n"
     "event error_code 1 E17,3\n"
     "event reset_key_request 8\n",
     ReportExit_DownloadFailed},
    {"PowerLostInTheMiddleOfAFile",
     "DLM,Download Mode Version 3.14\n"
     "DLM,[BOOTROM] Writing... Don't cut power\n"
     "DLM,[BOOTROM] Verify OK\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] 35%\n",
     "session incomplete lines 1-5 banner 1 ended input\n"
     "file BOOTROM bootrom ok tries 1 [ok]\n"
     "file /fw/a.bin upload incomplete tries 1 [incomplete] 35%\n",
     ReportExit_Unfinished},
    {"TwoSessionsErrorCodesGoWithTheNext",
     "DLM,------------ Download Mode ------------\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] 35%\n"
     "BOOT ROM 2.7.1 (rev C) power-on reset\n"
     "ECODE,E1203,7,brown-out\n"
     "DLM,------------ Download Mode ------------\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] Upgrading complete\n",
     "session incomplete lines 1-4 banner 1 ended next\n"
     "file /fw/a.bin upload incomplete tries 1 [incomplete] 35%\n"
     "session succeeded lines 6-10 banner 7 ended input\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n"
     "event error_code 6 E1203,7\n",
     // The last session decides: the engine is all right now.
     ReportExit_AllSucceeded},
    {"FailedSessionThenASucceededOne",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[/fw/a.bin /Upload] NG!\n"
     "EXT,+++ REBOOT +++\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] OK\n",
     "session failed lines 1-4 banner 1 ended next\n"
     "file /fw/a.bin upload failed tries 1 [failed]\n"
     "event reboot 4\n"
     "session succeeded lines 5-7 banner 5 ended input\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n",
     ReportExit_AllSucceeded},
    {"SucceededSessionThenAFailedOne",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] OK\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[/fw/a.bin /Upload] NG!\n",
     "session succeeded lines 1-3 banner 1 ended next\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n"
     "session failed lines 4-6 banner 4 ended input\n"
     "file /fw/a.bin upload failed tries 1 [failed]\n",
     ReportExit_DownloadFailed},
    {"FileWrittenWithNoUploadLine",
     "DLM,Download Mode Version 3.14\n"
     "DLM,[fonts.pkg] 40%\n"
     "DLM,[fonts.pkg] error 12 ignored, Upgrading complete\n",
     "session succeeded lines 1-3 banner 1 ended input\n"
     "file fonts.pkg unannounced ok tries 1 [ok] 40%\n",
     ReportExit_AllSucceeded},
    {"ProgressGoesToTheLatestUploadOfItsName",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/a/x.bin'. Do not cut power.///\n"
     "DLM,[x.bin] OK\n"
     "DLM,///Upload '/b/x.bin'. Do not cut power.///\n"
     "DLM,[x.bin] 60%\n",
     "session incomplete lines 1-5 banner 1 ended input\n"
     "file /a/x.bin upload ok tries 1 [ok]\n"
     "file /b/x.bin upload incomplete tries 1 [incomplete] 60%\n",
     ReportExit_Unfinished},
    {"UploadPathWithBackslashesMeetsItsProgress",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload 'C:\\fw\\engine\\main.bin'. Do not cut power.///\n"
     "DLM,[main.bin] 50%\n"
     "DLM,[C:\\fw\\engine\\main.bin /Upload] NG!\n"
     "DLM,///Upload 'C:\\fw\\engine\\main.bin'. Do not cut power.///\n"
     "DLM,[main.bin] OK\n"
     "DLM,///Upload 'fw/mixed\\ui.bin'. Do not cut power.///\n"
     "DLM,[ui.bin] Checksum NOK\n",
     "session failed lines 1-8 banner 1 ended input\n"
     "file C:\\fw\\engine\\main.bin upload ok tries 2 [failed ok]\n"
     "file fw/mixed\\ui.bin upload failed tries 1 [failed]\n",
     ReportExit_DownloadFailed},
    {"CaptureStartedAfterTheBanner",
     "EXT,host connected\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] OK\n",
     "session succeeded lines 2-3 ended input\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n",
     ReportExit_AllSucceeded},
    {"BannerButNoFile",
     "DLM,------------ Download Mode ------------\n"
     "DLM,Download Mode Version 3.14\n"
     "DLM,DEEPSLEEP IN\n",
     "session incomplete lines 1-3 banner 1 ended input\n"
     "event deep_sleep_in 3\n",
     ReportExit_Unfinished},
    {"NoDownloadFound",
     "ECODE,E5,1\n"
     "EXT,+++ REBOOT +++\n"
     "ECODE,E6,2\n",
     "outside 3\n", ReportExit_NoDownload},
    {"NothingRecognised", "hello\nworld\n", "", ReportExit_NoRecord},
};

class DownloadReportCases : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadReportCases, GivesItsReportAndExitStatus) {
  // The digest and the exit status are taken from the same report, so a row checks that the two
  // agree.
  const DownloadReport report = reportOf(GetParam().capture);
  EXPECT_EQ(digest(report), GetParam().report);
  // The last session decides the status: a failed session followed by a succeeded one gives
  // ReportExit_AllSucceeded, and the reverse order gives ReportExit_DownloadFailed. Without a
  // session, it depends on whether there was any record at all: three stray records give
  // ReportExit_NoDownload, and none give ReportExit_NoRecord.
  EXPECT_EQ(reportExitStatus(report), GetParam().exitStatus);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Captures, DownloadReportCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadReport, TimestampedCaptureGivesDurations) {
  const DownloadReport report = testing::timedDownload();
  EXPECT_EQ(digest(report),
            "session succeeded lines 1-4 banner 1 ended input 10.5 s\n"
            "file /fw/a.bin upload ok tries 1 [ok] 50%\n");
  // The reference points into the report, which must outlive it. The attempt lasts 9 s, from 1.500
  // to 10.500, while the session's 10.5 s also cover what lies outside the attempt.
  const Attempt& attempt = report.sessions()[0].files[0].attempts[0];
  EXPECT_EQ(attempt.start.time, "10:00:01.500");
  EXPECT_EQ(attempt.end.time, "10:00:10.500");
}

TEST(DownloadReport, LineWithoutATimeFallsBackToLines) {
  // The first and last lines have times, 1.0 and 9.0, that would give 8 s. The one record between
  // them without a time is enough to leave the session with no duration, and its length is then
  // told in lines: 1 to 3, so 3.
  DownloadReport report;
  testing::feedLines(report, {{"DLM,Download Mode Version 3.14", TimeStamp{"t0", 1.0}},
                              {"DLM,[a.bin] OK", std::nullopt},
                              {"DLM,DEEPSLEEP IN", TimeStamp{"t2", 9.0}}});
  report.finish();
  EXPECT_FALSE(report.sessions()[0].durationSeconds());
  EXPECT_EQ(report.sessions()[0].lineSpan(), 3u);
}

TEST(DownloadReport, SeveralInputsKeepTheirSessionsApart) {
  DownloadReport report;
  report.beginInput("first.log");
  testing::feedLines(report,
                     testing::splitLines("DLM,Download Mode Version 3.14\n"
                                         "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"));
  report.beginInput("second.log");
  testing::feedLines(report, testing::splitLines("DLM,[a.bin] OK\n"));
  report.finish();
  ASSERT_EQ(report.inputs(), (std::vector<std::string>{"first.log", "second.log"}));
  EXPECT_EQ(digest(report),
            "session incomplete lines 1-2 banner 1 ended input\n"
            "file /fw/a.bin upload incomplete tries 1 [incomplete]\n"
            "session succeeded lines 1-1 ended input\n"
            "file a.bin unannounced ok tries 1 [ok]\n");
  // A session holds its input as an index into inputs(), not as a name.
  EXPECT_EQ(report.sessions()[0].input, 0u);
  EXPECT_EQ(report.sessions()[1].input, 1u);
}

TEST(DownloadReport, VerdictSoFarFollowsTheLastAttempt) {
  DownloadReport report;
  const std::vector<testing::StampedLine> lines = testing::splitLines(
      "DLM,Download Mode Version 3.14\n"
      "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
      "DLM,[/fw/a.bin /Upload] NG!\n"
      "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n");
  std::vector<Verdict> seen;
  // The verdict is read after each line and finish() isn't called, so an open attempt counts as
  // InProgress; once a report is finished, an open attempt makes the session Incomplete. The
  // fourth line shows that a retry takes back the Failed verdict as soon as it starts, before its
  // result is known.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    testing::feedLines(report, {lines[i]});
    // back() needs a session to exist, and the banner on the first line opens one.
    seen.push_back(report.sessions().back().verdict);
  }
  EXPECT_EQ(seen, (std::vector<Verdict>{Verdict::InProgress, Verdict::InProgress, Verdict::Failed,
                                        Verdict::InProgress}));
}

TEST(DownloadReport, PercentIsTheFirstWholePercentage) {
  // A result of -1 means no whole percentage was found. A number that is only the tail of another
  // doesn't count: 12.5% must not be read as 5%, nor -5% as 5%. A rejected number doesn't end the
  // search, so "12.5% then 50%" gives 50, and a bare percent sign is passed over in "% 7%".
  const std::pair<const char*, int> cases[] = {
      {"35%", 35},
      {"block 3 of 9: 100% done, 5% left", 100},
      {"% 7%", 7},
      {"Verify OK", -1},
      // Numbers that a percent sign ends but that are not a whole percentage.
      {"12345%", -1},
      {"12.5%", -1},
      {"12,5%", -1},
      {"-5%", -1},
      {"250%", -1},
      {"12.5% then 50%", 50},
  };
  for (const auto& [text, percent] : cases) EXPECT_EQ(percentIn(text), percent) << text;
}

TEST(DownloadReport, SampleCapture) {
  // The path is a macro that the build has to define. If the file can't be opened the text stays
  // empty, and the digest comparison then fails.
  std::ifstream in(KELS_SAMPLE_CAPTURE);
  std::stringstream text;
  text << in.rdbuf();
  const DownloadReport report = reportOf(text.str());
  EXPECT_EQ(digest(report),
            "session succeeded lines 2-24 banner 3 shell 5 ended input\n"
            "file BOOTROM bootrom ok tries 1 [ok] 50%\n"
            "file /fw/engine/main.bin upload ok tries 1 [ok] 35%\n"
            "file /fw/engine/panel/ui.bin upload ok tries 2 [failed ok]\n"
            "file fonts.pkg unannounced ok tries 1 [ok]\n"
            "event error_code 2 E1203,7\n"
            "event reboot 20\n"
            "event reset_key_request 21\n"
            "event power_switch_request 22\n"
            "event deep_sleep_in 23\n"
            "event deep_sleep_out 24\n");
  EXPECT_EQ(reportExitStatus(report), ReportExit_AllSucceeded);
  EXPECT_EQ(report.records(), 22u);
}

}  // namespace
}  // namespace bootrom_classify

namespace bootrom_classify {
namespace {

// A session of `files` uploads, each written at once ("OK"); file i is /fw/dN/fI.bin.
std::string manyFiles(std::size_t files) {
  std::string capture = "DLM,------------ Download Mode ------------\n";
  for (std::size_t i = 0; i < files; ++i) {
    // File 12 becomes /fw/d2/f12.bin. The upload line gives the full path and the OK line only the
    // bare name, so the name must be unique in the capture for the result to reach the right file.
    const std::string name = "f" + std::to_string(i) + ".bin";
    capture += "DLM,///Upload '/fw/d" + std::to_string(i % 10) + "/" + name +
               "'. Do not cut power.///\nDLM,[" + name + "] OK\n";
  }
  return capture;
}

// The session's own count includes the files it no longer lists, unlike files.size().
std::size_t totalFiles(const Session& session) { return session.fileCount(); }

// Past the limits, lines about files no longer listed still decide the verdict, and the
// counts of files, attempts and events stay those of every line.
TEST(DownloadReport, PastTheLimitsTheVerdictAndCountsAreThoseOfEveryLine) {
  // Three times the limit leaves a wide stretch of files between the first ones listed and the
  // latest ones.
  const std::size_t kFiles = 3 * kDetailedFiles;
  struct Case {
    const char* name;
    std::string after;  // lines after the many files
    Verdict verdict;
    std::size_t files;
  };
  // Ten past the detailed files and far from the end, so this file is among neither the first nor
  // the latest when the extra lines arrive.
  const std::string early = "f" + std::to_string(kDetailedFiles + 10) + ".bin";
  // The folder has to follow the same remainder rule as manyFiles; another folder would name a new
  // file and raise the count by one.
  const std::string earlyPath = "/fw/d" + std::to_string((kDetailedFiles + 10) % 10) + "/" + early;
  // Only new.bin adds a file; lines about the unlisted file must find it again and leave the count
  // at kFiles. A bare percentage has a different effect on each: the unlisted file has already
  // ended ok, so 50% leaves the verdict alone, while 10% for new.bin opens an attempt that never
  // ends and makes the session Incomplete.
  const Case cases[] = {
      {"nothing more", "", Verdict::Succeeded, kFiles},
      {"a retry of an unlisted file fails",
       "DLM,///Upload '" + earlyPath + "'. Do not cut power.///\nDLM,[" + early + "] NG!\n",
       Verdict::Failed, kFiles},
      {"a retry of an unlisted file succeeds",
       "DLM,///Upload '" + earlyPath + "'. Do not cut power.///\nDLM,[" + early + "] OK\n",
       Verdict::Succeeded, kFiles},
      {"a retry of an unlisted file does not end",
       "DLM,///Upload '" + earlyPath + "'. Do not cut power.///\n", Verdict::Incomplete, kFiles},
      {"its upload fails", "DLM,[" + earlyPath + " /Upload] NG!\n", Verdict::Failed, kFiles},
      {"a progress line without a flag changes nothing", "DLM,[" + early + "] 50%\n",
       Verdict::Succeeded, kFiles},
      {"a progress line that fails it", "DLM,[" + early + "] Verify NG\n", Verdict::Failed, kFiles},
      {"a new file that does not end", "DLM,[new.bin] 10%\n", Verdict::Incomplete, kFiles + 1},
  };
  for (const Case& c : cases) {
    const DownloadReport report = testing::reportOf(manyFiles(kFiles) + c.after);
    // Stops the test on a wrong count, as sessions()[0] is read next.
    ASSERT_EQ(report.sessions().size(), 1u) << c.name;
    const Session& session = report.sessions()[0];
    EXPECT_EQ(session.verdict, c.verdict) << c.name;
    EXPECT_EQ(totalFiles(session), c.files) << c.name;
    // The list is bounded by the limits and not by the capture's length, so a long capture can't
    // make it grow without end.
    EXPECT_LE(session.files.size(), kDetailedFiles + kRecentFiles + 1) << c.name;
    EXPECT_GT(session.unlistedFiles, 0u) << c.name;
    // The first files and the latest are listed, in order.
    EXPECT_EQ(session.files.front().path, "/fw/d0/f0.bin") << c.name;
    for (const FileEntry& file : session.files) {
      // When the session succeeded, each listed file must be ok. For the other verdicts the check
      // passes whatever the outcome, since the file that caused the verdict may be listed.
      EXPECT_TRUE(file.outcome() == Outcome::Ok || c.verdict != Verdict::Succeeded) << c.name;
    }
  }
}

TEST(DownloadReport, FilesThatDidNotEndOkAreAlwaysListed) {
  std::string capture = manyFiles(3 * kDetailedFiles);
  // Every hundredth file fails once more, after all were written.
  std::size_t failed = 0;
  // The loop counts its own failures, so the expected number follows kDetailedFiles if that limit
  // changes.
  for (std::size_t i = 0; i < 3 * kDetailedFiles; i += 100, ++failed) {
    // These lines name the full path and no new upload comes before them, so each one turns a file
    // that had ended ok into a failed one. File 200, for example, is /fw/d0/f200.bin.
    capture +=
        "DLM,[/fw/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin /Upload] NG!\n";
  }
  const DownloadReport report = testing::reportOf(capture);
  const Session& session = report.sessions()[0];
  std::size_t listedFailed = 0;
  // The comparison adds 1 for a failed file and 0 for another.
  for (const FileEntry& file : session.files) listedFailed += file.outcome() == Outcome::Failed;
  // The failed files are spread over the whole capture, so many lie where files that ended ok are
  // left out of the list.
  EXPECT_EQ(listedFailed, failed);
  // A file that comes back to the list because it failed must not be counted twice.
  EXPECT_EQ(session.fileCount(), 3 * kDetailedFiles);
  EXPECT_EQ(session.verdict, Verdict::Failed);
}

TEST(DownloadReport, AttemptsAndEventsPastTheirLimitsAreCounted) {
  std::string capture = "DLM,------------ Download Mode ------------\n";
  // Well past the limit, so that the attempt that decides the verdict comes long after the list of
  // attempts is full.
  const std::size_t tries = 3 * kDetailedAttempts;
  for (std::size_t i = 0; i < tries; ++i) {
    capture += "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n";
    // Each try but the last fails.
    capture += i + 1 < tries ? "DLM,[a.bin] NG!\n" : "DLM,[a.bin] OK\n";
  }
  // More than the limit even after a full list is kept, so some codes have to be counted without
  // being listed.
  const std::size_t errors = 2 * kDetailedEvents + 5;
  for (std::size_t i = 0; i < errors; ++i) capture += "ECODE,E" + std::to_string(i) + ",1\n";
  // The error codes before the next banner belong to it: listed and counted there.
  capture += "DLM,------------ Download Mode ------------\nDLM,[b.bin] OK\n";
  const DownloadReport report = testing::reportOf(capture);
  ASSERT_EQ(report.sessions().size(), 2u);
  const Session& first = report.sessions()[0];
  EXPECT_EQ(first.verdict, Verdict::Succeeded);  // the last attempt decides
  // tries() counts every attempt, while the attempts vector stops at kDetailedAttempts.
  EXPECT_EQ(first.files[0].tries(), tries);
  EXPECT_EQ(first.files[0].attempts.size(), kDetailedAttempts);
  // The codes came while the first session was open, but the banner moves them to the second. The
  // first must keep neither the listed ones nor the count of the unlisted ones.
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ(unlistedErrorCodes(first.unlistedEvents), 0u);
  const Session& second = report.sessions()[1];
  // Listed and unlisted together give the exact number, so the move neither loses a code nor
  // counts one twice.
  EXPECT_EQ(second.events.size() + unlistedErrorCodes(second.unlistedEvents), errors);
  EXPECT_LE(second.events.size(), kDetailedEvents);
  // The oldest code is kept when the list is full, and the code is stored without its E:
  // "ECODE,E0,1" gives "0".
  EXPECT_EQ(second.events.front().code, "0");
  EXPECT_EQ(second.start.line, second.events.front().at.line);
}

TEST(DownloadReport, ErrorCodesOutsideSessionsPastTheLimitAreCounted) {
  std::string capture;
  // No banner or upload line appears in this capture, so no session opens and each record is a
  // stray one.
  const std::size_t errors = kDetailedEvents + 7;
  for (std::size_t i = 0; i < errors; ++i) capture += "ECODE,E1,1\n";
  // This event arrives when the list is already full, so it is only counted, and under the other
  // events, not the error codes.
  capture += "DLM,+++ REBOOT +++\n";
  const DownloadReport report = testing::reportOf(capture);
  // The count of records takes in the unlisted ones: the error codes and the reboot.
  EXPECT_EQ(report.recordsOutsideSessions(), errors + 1);
  EXPECT_EQ(report.strayEvents().size(), kDetailedEvents);
  // kDetailedEvents + 7 codes against a list of kDetailedEvents leave 7 over.
  EXPECT_EQ(unlistedErrorCodes(report.unlistedStrayEvents()), 7u);
  EXPECT_EQ(unlistedOtherEvents(report.unlistedStrayEvents()), 1u);
}

}  // namespace
}  // namespace bootrom_classify

namespace bootrom_classify {
namespace {

// Texts past the spill's memory go to its file and come back as they were, in any order.
TEST(SessionSpill, GivesBackEachTextFromMemoryAndFromItsFile) {
  SessionSpill spill;
  std::vector<std::string> texts;
  std::vector<SpillExtent> at;
  // Going on to twice the memory limit makes sure that many texts land in the file.
  for (std::size_t i = 0; spill.bytes() < 2 * SessionSpill::kInMemory; ++i) {
    // Lengths jump about between short and nearly 200000 characters, and the index at the end
    // tells texts of the same letter apart. Text 0 is "a0"; text 1 is 7920 times b, then "1"; text
    // 26 is 5895 times a, then "26".
    texts.push_back(std::string(1 + i * 7919 % 200000, static_cast<char>('a' + i % 26)) +
                    std::to_string(i));
    // The extent that append returns is the only way back to the text, so it is kept at the same
    // index.
    at.push_back(spill.append(texts.back()));
    if (i == 0) {
      // The first text is two bytes long, so nothing needs the file yet.
      EXPECT_TRUE(spill.inMemory());
    }
  }
  EXPECT_FALSE(spill.inMemory());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // Reads jump through the texts, 0, 31, 62 and so on, wrapping at the end. As 31 is prime, each
    // text is read once unless the number of texts is a multiple of 31.
    const std::size_t i = (k * 31) % texts.size();
    std::string back;
    // copy may hand over a text in several pieces, so the callback appends to a string that starts
    // empty for each text.
    spill.copy(at[i], [&back](std::string_view piece) { back += piece; });
    ASSERT_EQ(back, texts[i]) << i;
  }
  // Appending after reading goes on at the end.
  const SpillExtent last = spill.append("the end");
  std::string back;
  spill.copy(last, [&back](std::string_view piece) { back += piece; });
  EXPECT_EQ(back, "the end");
}

}  // namespace
}  // namespace bootrom_classify
