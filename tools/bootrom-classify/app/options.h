// The command line of bootrom-classify, read with CLI11.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch_reader.h"
#include "console_lines.h"
#include "download_report.h"
#include "period.h"
#include "record_output.h"
#include "serial_source.h"
#include "session_period.h"
#include "stdout_terminal.h"
#include "summary_csv.h"
#include "time_prefix.h"

namespace bootrom_classify {

// --report: the download report in place of the records, in one of these forms; --summary
// takes the first three and csv.
enum class ReportFormat { None, Text, Json, Html, Junit, Csv };

// "text", "json", "html", "junit", "csv" ("" for None).
const char* reportFormatName(ReportFormat form);

struct Options {
  std::vector<std::string> inputs;     // "-" is standard input
  std::vector<std::string> recursive;  // folders whose regular files are inputs
  bool follow = false;                 // the one FILE is followed as it grows
  std::string serial;                  // a serial port to read instead of files
  unsigned baud = kDefaultBaud;
  LineMode lines = LineMode::Console;
  PrefixSetting prefix;
  std::size_t maxLine = BatchReader::kDefaultMaxLine;
  RecordFormat format = RecordFormat::Text;
  ColourChoice colour = ColourChoice::Auto;  // of text records and the text report
  bool count = false;
  unsigned jobs = 0;  // 0: the machine's cores; see threadsOf
  bool trace = false;
  ReportFormat report = ReportFormat::None;
  // --summary: the fleet summary of all the inputs in place of the records, in this form;
  // with --merge, of the summaries (JSON) that the inputs are.
  ReportFormat summary = ReportFormat::None;
  bool merge = false;
  // --db: the fleet's database; the inputs are added to it, or with --summary the summary
  // is of what it holds. Empty: none.
  std::string database;
  // --engine: where the engine's name is in a capture's path (its group "engine", else the
  // whole match); empty: none.
  std::string engine;
  // --engine-is: the summary is of this engine's captures alone; empty: of all.
  std::optional<std::string> engineIs;
  // --since, --until: the summary is of the sessions that began in this span (UTC
  // milliseconds since 1970, `since` included, `until` excluded); empty: no bound.
  std::optional<std::int64_t> sinceMs;
  std::optional<std::int64_t> untilMs;
  // --table: the one table --summary csv writes; --baseline: the period the summary is
  // compared with, as given and as read (whole days).
  std::optional<SummaryTable> table;
  std::string baselineText;
  std::optional<Period> baseline;
  std::string reportOutput;  // -o: the report's or summary's file; empty: standard output
  std::string save;          // --save: the raw log's file or folder; empty: none
  bool saveStamps = false;   // --save-stamps: each line stamped with its arrival
  bool saveAppend = false;   // --save-append: an existing file is added to
  // --list-ports: the serial ports are listed in place of any input.
  bool listPorts = false;
  // --reconnect: a --serial port that goes away is waited for and read on, in one capture.
  bool reconnect = false;
  // --until-verdict: a live run with --report ends once its download is over (see
  // DownloadReport::downloadOver).
  bool untilVerdict = false;
  // --timeout: a live run with --report ends after this long; zero: no limit. As given,
  // for the report's note.
  std::chrono::milliseconds timeout{0};
  std::string timeoutText;
  // --settle: how long nothing new ends a download whose files have all ended.
  std::chrono::milliseconds settle = kDefaultSettle;
};

// The options, or nothing when the program is done: --help or --version was written to
// `out` (exit 0), or an error naming the offending argument to `err` (exit 2); `exitCode`
// says which. With no input named, standard input is the input.
std::optional<Options> parseOptions(int argc, const char* const argv[], std::ostream& out,
                                    std::ostream& err, int& exitCode);

// --since, --until: the summary is of a period's sessions.
bool periodChosen(const Options& options);
SessionPeriod periodOf(const Options& options);

// The threads that --jobs asks for: N, or with 0 one for each of the machine's cores.
unsigned threadsOf(const Options& options);

// "64M", "512K", "1G", "4096": a size in bytes (binary multiples); empty when invalid.
std::optional<std::size_t> parseSize(const std::string& text);

}  // namespace bootrom_classify
