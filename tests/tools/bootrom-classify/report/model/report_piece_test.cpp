// A report built from pieces, as the tool builds it on several threads, must be the report
// that the same records give one by one, wherever the pieces are cut; and a text report
// that writes its sessions as they end (each form's outlet) must read as one that keeps
// them all.
#include "report_piece.h"

#include <cstdint>
#include <fstream>
#include <list>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bootrom.h"
#include "console_corpus.h"
#include "html_report.h"
#include "json_report.h"
#include "report_exit.h"
#include "report_test_support.h"
#include "text_report.h"

namespace bootrom_classify {
namespace {

using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::testing::ConsoleCorpus;

struct Found {
  std::uint64_t line;
  std::optional<TimeStamp> time;
  ParsedMessage record;
};

// The records of a capture's lines. With `timed`, most lines carry a time stamp (its
// seconds the line number) and every seventh none, so that sessions both with and without
// durations occur.
std::vector<Found> recordsOf(const std::string& capture, bool timed) {
  std::vector<Found> found;
  std::list<ParsedMessage> records;
  std::uint64_t number = 0;
  for (const testing::StampedLine& line : testing::splitLines(capture)) {
    ++number;
    std::optional<TimeStamp> time;
    if (timed && number % 7 != 0) {
      time = TimeStamp{"t" + std::to_string(number), static_cast<double>(number)};
    }
    zib::telvik::quon::Bootrom::parseLine(line.text, records, false);
    for (ParsedMessage& record : records) found.push_back({number, time, std::move(record)});
    records.clear();
  }
  return found;
}

const TimeStamp* timeOf(const Found& f) { return f.time ? &*f.time : nullptr; }

// Everything a report shows or a live view reads: its JSON and text forms and, per
// session, what the boot ROM did last.
std::string everything(const DownloadReport& report) {
  std::string out;
  appendJsonReport(out, report);
  appendTextReport(out, report, false);
  for (const Session& session : report.sessions()) {
    out += "\nlast " + std::to_string(session.lastType) + " " + std::to_string(session.lastFile);
  }
  return out;
}

enum class Feed { OneByOne, InPieces };
// Whether the report keeps its sessions, or writes them as they end in one form.
enum class Kept { Sessions, Text, Json, Html };

std::shared_ptr<SessionOutlet> outletFor(Kept kept) {
  switch (kept) {
    case Kept::Text:
      return textSessionOutlet(true);
    case Kept::Json:
      return jsonSessionOutlet();
    case Kept::Html:
      return htmlSessionOutlet();
    case Kept::Sessions:
      break;
  }
  return nullptr;
}

// The report in the form `kept` writes (the text one with colours), and the exit status.
std::string formAndStatus(const DownloadReport& report, Kept kept) {
  std::string out;
  if (kept == Kept::Text) appendTextReport(out, report, true);
  if (kept == Kept::Json) appendJsonReport(out, report);
  if (kept == Kept::Html) appendHtmlReport(out, report);
  return out + "\nexit " + std::to_string(reportExitStatus(report));
}

// The records fed in two inputs (the second from `secondInputAt` on), one by one, or in
// pieces whose sizes come from `pieceSize`.
template <typename PieceSize>
std::string reportFrom(const std::vector<Found>& records, std::size_t secondInputAt,
                       PieceSize pieceSize, Feed feed, Kept kept = Kept::Sessions) {
  const std::shared_ptr<SessionOutlet> outlet = outletFor(kept);
  const auto renderer = [&outlet] { return outlet ? outlet->anywhere() : SessionRenderer(); };
  const bool inPieces = feed == Feed::InPieces;
  DownloadReport report(outlet);
  report.beginInput("first.log");
  ReportPiece piece(renderer());
  std::size_t inPiece = 0, size = pieceSize();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == secondInputAt) {
      report.add(std::move(piece));
      piece = ReportPiece(renderer());
      inPiece = 0;
      report.beginInput("second.log");
    }
    if (!inPieces) {
      report.add(records[i].line, timeOf(records[i]), records[i].record);
      continue;
    }
    piece.add(records[i].line, timeOf(records[i]), viewOf(records[i].record));
    if (++inPiece == size) {
      report.add(std::move(piece));
      piece = ReportPiece(renderer());
      inPiece = 0;
      size = pieceSize();
    }
  }
  report.add(std::move(piece));
  report.finish();
  return kept == Kept::Sessions ? everything(report) : formAndStatus(report, kept);
}

struct Capture {
  const char* name;
  std::string text;
  bool timed;
};

std::vector<Capture> captures() {
  std::ifstream sample(KELS_SAMPLE_CAPTURE, std::ios::binary);
  std::stringstream sampleText;
  sampleText << sample.rdbuf();
  // Banners of both kinds in every order, error codes before and between them, and
  // records outside any session, next to each other so that cuts fall between them all.
  const std::string banners =
      "ECODE,E1,1\n"
      "DLM,+++ REBOOT +++\n"
      "ECODE,E2,2\n"
      "DLM,Download Mode Version 1\n"
      "ECODE,E3,3\n"
      "DLM,------------ Download Mode ------------\n"
      "DLM,Download Mode Version 2\n"
      "DLM,[a.bin] 10%\n"
      "ECODE,E4,4\n"
      "ECODE,E5,5\n"
      "DLM,------------ Download Mode ------------\n"
      "ECODE,E6,6\n"
      "DLM,Download Mode Version 3\n"
      "DLM,------------ Download Mode ------------\n"
      "DLM,///Upload '/fw/a.bin'. Do not cut power.///\n"
      "DLM,[/fw/a.bin /Upload] NG!\n"
      "ECODE,E7,7\n"
      "DLM,Download Mode Version 4\n"
      "DLM,[a.bin] OK\n"
      "ECODE,E8,8\n";
  return {
      {"sample", sampleText.str(), false},
      {"banners", banners + banners, false},
      {"banners_timed", banners + banners, true},
      {"field", ConsoleCorpus(5).fieldCapture(3000), false},
      {"field_timed", ConsoleCorpus(6).fieldCapture(3000), true},
      {"downloads", ConsoleCorpus(7).downloadCapture(3000), true},
  };
}

TEST(ReportPiece, PiecesGiveTheReportOfTheRecordsOneByOne) {
  for (const Capture& capture : captures()) {
    const std::vector<Found> records = recordsOf(capture.text, capture.timed);
    ASSERT_FALSE(records.empty()) << capture.name;
    for (const std::size_t secondInputAt : {records.size(), records.size() / 2}) {
      const auto never = [] { return std::size_t(0); };
      const std::string expected = reportFrom(records, secondInputAt, never, Feed::OneByOne);
      for (std::size_t fixed = 1; fixed <= 9; ++fixed) {
        EXPECT_EQ(reportFrom(
                      records, secondInputAt, [fixed] { return fixed; }, Feed::InPieces),
                  expected)
            << capture.name << ", pieces of " << fixed << " records, second input at "
            << secondInputAt;
      }
      std::mt19937 random(11);
      const auto anySize = [&random] {
        return std::uniform_int_distribution<std::size_t>(1, 300)(random);
      };
      EXPECT_EQ(reportFrom(records, secondInputAt, anySize, Feed::InPieces), expected)
          << capture.name << ", pieces of random sizes, second input at " << secondInputAt;
    }
  }
}

TEST(ReportPiece, SessionsWrittenAsTheyEndReadAsTheWholeReport) {
  for (const Capture& capture : captures()) {
    const std::vector<Found> records = recordsOf(capture.text, capture.timed);
    for (const std::size_t secondInputAt : {records.size(), records.size() / 2}) {
      DownloadReport whole;
      whole.beginInput("first.log");
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == secondInputAt) whole.beginInput("second.log");
        whole.add(records[i].line, timeOf(records[i]), records[i].record);
      }
      whole.finish();
      for (const Kept kept : {Kept::Text, Kept::Json, Kept::Html}) {
        const std::string expected = formAndStatus(whole, kept);
        const auto never = [] { return std::size_t(0); };
        EXPECT_EQ(reportFrom(records, secondInputAt, never, Feed::OneByOne, kept), expected)
            << capture.name << ", form " << static_cast<int>(kept)
            << ", one by one, second input at " << secondInputAt;
        for (std::size_t fixed : {1, 2, 5, 40}) {
          EXPECT_EQ(reportFrom(
                        records, secondInputAt, [fixed] { return fixed; }, Feed::InPieces, kept),
                    expected)
              << capture.name << ", form " << static_cast<int>(kept) << ", pieces of " << fixed
              << " records, second input at " << secondInputAt;
        }
      }
    }
  }
}

}  // namespace
}  // namespace bootrom_classify
