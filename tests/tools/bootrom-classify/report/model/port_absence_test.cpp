// A time that the input was away (a serial port gone with --reconnect) in the model: the
// session open across it stays open and gets the verdict of the whole download, the gap
// takes its place among the events, and every form of the report shows it.
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "html_report.h"
#include "json_report.h"
#include "live_frame.h"
#include "report_test_support.h"
#include "text_report.h"

namespace bootrom_classify {
namespace {

using testing::digest;
using testing::feedLines;
using ::testing::HasSubstr;
using testing::splitLines;

Absence gapOf(double seconds, bool back = true) {
  return {"2026-12-25T06:53:05.120Z", "2026-12-25T06:53:06.620Z", seconds, back, {}};
}

// The capture's lines, with the port away before line `gapBefore`.
DownloadReport withGap(const std::string& capture, std::uint64_t gapBefore, Absence absence) {
  const std::vector<testing::StampedLine> lines = splitLines(capture);
  DownloadReport report;
  report.beginInput("/dev/ttyUSB0");
  feedLines(report, {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(gapBefore - 1)});
  report.addAbsence(gapBefore, std::move(absence));
  feedLines(report, {lines.begin() + static_cast<std::ptrdiff_t>(gapBefore - 1), lines.end()},
            gapBefore);
  report.finish();
  return report;
}

std::string sample() {
  std::ifstream in(KELS_SAMPLE_CAPTURE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PortAbsence, SessionOpenAcrossTheGapGetsTheVerdictOfTheWholeDownload) {
  // Gone after ui.bin's failed upload, back before its retry succeeds.
  const DownloadReport report = withGap(sample(), 16, gapOf(1.5));
  std::string whole = digest(testing::reportOf(sample()));
  // The same report as without the gap, the gap among the events in line order.
  const std::size_t reboot = whole.find("event reboot 20");
  ASSERT_NE(reboot, std::string::npos) << whole;
  whole.insert(reboot, "event port_gone 16\n");
  EXPECT_EQ(digest(report), whole);
  ASSERT_EQ(report.sessions().size(), 1u);
  EXPECT_EQ(report.sessions()[0].verdict, Verdict::Succeeded);
}

struct AbsenceCase {
  const char* name;
  const char* capture;
  std::uint64_t gapBefore;
  const char* digest;
  std::size_t strays;  // events outside sessions
};

const AbsenceCase kAbsenceCases[] = {
    // The failure before the gap is not mended after it: failed, not in progress.
    {"FailureBeforeTheGapStays",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] Checksum NOK\n"
     "DLM,///Upload '/fw/b.bin'. Do not cut power.///\n"
     "DLM,[b.bin] OK\n",
     4,
     "session failed lines 1-5 banner 1 ended input\n"
     "file /fw/a.bin upload failed tries 1 [failed]\n"
     "file /fw/b.bin upload ok tries 1 [ok]\n"
     "event port_gone 4\n",
     0},
    // Error codes then the gap then a banner: the codes stay in the session they followed.
    {"ErrorCodesBeforeTheGapStay",
     "DLM,Download Mode Version 3.14\n"
     "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
     "DLM,[a.bin] OK\n"
     "ECODE,E17,3,flash\n"
     "DLM,Download Mode Version 3.14\n",
     5,
     "session succeeded lines 1-4 banner 1 ended next\n"
     "file /fw/a.bin upload ok tries 1 [ok]\n"
     "event error_code 4 E17,3\n"
     "event port_gone 5\n"
     "session incomplete lines 5-5 banner 5 ended input\n",
     0},
    // Before any session: an event of its own, and the error codes before it with it.
    {"OutsideSessions",
     "ECODE,E17,3,flash\n"
     "DLM,Download Mode Version 3.14\n",
     2, "session incomplete lines 2-2 banner 2 ended input\noutside 1\n", 2},
};

class PortAbsenceCase : public ::testing::TestWithParam<AbsenceCase> {};

TEST_P(PortAbsenceCase, Digest) {
  const AbsenceCase& c = GetParam();
  const DownloadReport report = withGap(c.capture, c.gapBefore, gapOf(2));
  EXPECT_EQ(digest(report), c.digest);
  EXPECT_EQ(report.strayEvents().size(), c.strays);
  if (c.strays > 0) {
    EXPECT_EQ(report.strayEvents().back().kind, EventKind::PortGone);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PortAbsenceCase, ::testing::ValuesIn(kAbsenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a session timed by its stamps the gap has no time of the capture's: it keeps the
// place of the record before it, for the page's time axis.
TEST(PortAbsence, KeepsThePlaceOfTheRecordBeforeIt) {
  DownloadReport report;
  feedLines(report, {{"DLM,Download Mode Version 3.14", TimeStamp{"10:00:00.000", 36000.0}},
                     {"DLM,[a.bin] 50%", TimeStamp{"10:00:03.000", 36003.0}}});
  report.addAbsence(3, gapOf(4));
  feedLines(report, {{"DLM,[a.bin] OK", TimeStamp{"10:00:09.000", 36009.0}}}, 3);
  report.finish();
  const Session& session = report.sessions().at(0);
  ASSERT_EQ(session.events.size(), 1u);
  const Absence& absence = *session.events[0].absence;
  ASSERT_TRUE(absence.after.has_value());
  EXPECT_EQ(absence.after->line, 2u);
  EXPECT_EQ(session.secondsFromStart(*absence.after), 3.0);
  EXPECT_EQ(session.durationSeconds(), 9.0);  // the gap leaves the session's times alone
}

TEST(PortAbsence, EachFormShowsTheGap) {
  const DownloadReport report = withGap(sample(), 16, gapOf(1.5));
  std::string json;
  appendJsonReport(json, report);
  const nlohmann::json document = nlohmann::json::parse(json);
  const nlohmann::json& events = document["sessions"][0]["events"];
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], nlohmann::json::parse(R"({"kind": "port_gone", "line": 16,
      "start": {"line": 16, "time": "2026-12-25T06:53:05.120Z"},
      "end": {"line": 16, "time": "2026-12-25T06:53:06.620Z"},
      "duration_seconds": 1.5, "came_back": true})"));
  std::string text;
  appendTextReport(text, report, false);
  EXPECT_THAT(text, HasSubstr("port gone for 1.5 s (from 2026-12-25T06:53:05.120Z)"));
  std::string page;
  appendHtmlReport(page, report);
  EXPECT_THAT(page, HasSubstr("<g class=\"marker\" data-kind=\"port_gone\" data-line=\"16\""));

  const DownloadReport stopped = withGap(sample(), 16, gapOf(7, false));
  text.clear();
  appendTextReport(text, stopped, false);
  EXPECT_THAT(text, HasSubstr("port gone, not back after 7.0 s"));
}

// While the port is waited for, the live view says so in place of the step before it, and
// says what the boot ROM does again once it is back.
TEST(PortAbsence, LiveViewWaitsForThePort) {
  const std::vector<testing::StampedLine> lines = splitLines(sample());
  DownloadReport report;
  report.beginInput("/dev/ttyUSB0");
  feedLines(report, {lines.begin(), lines.begin() + 16});
  report.beginAbsence(17);
  EXPECT_EQ(liveFrame(report, {}).at(1), "Now: waiting for the port, gone before line 17");
  report.addAbsence(17, gapOf(1.5));
  EXPECT_EQ(liveFrame(report, {}).at(1), "Now: /fw/engine/panel/ui.bin failed");
}

}  // namespace
}  // namespace bootrom_classify
