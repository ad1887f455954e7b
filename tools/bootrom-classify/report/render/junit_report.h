// The download report as JUnit XML, for a CI server that shows test results: each
// download session is a <testsuite>, each firmware file of it a <testcase>, so that a
// failed download turns the build red and names the file.
//
//   <testsuites name="bootrom-classify">
//     <testsuite name="console.log, session 1" tests failures errors skipped="0" time?>
//       <properties> input, session, verdict, lines </properties>
//       <testcase name="/fw/a.bin" classname="console.log, session 1" time?/>      ok
//       <testcase ...><failure type="failed" message="last text">line N: ...</failure>
//       <testcase ...><error type="incomplete" message="...">cut off ...</error>
//       <system-out> the session's console lines </system-out>
//     </testsuite>
//     ... a suite per input without a download session, one error testcase in it;
//     ... "problems of the run": a testcase with an error per problem, and one when the
//         report is cut short (memory ran out)
//   </testsuites>
//
// A session that wrote no file has one testcase, "(no file written)", with an error: a
// suite of no tests would pass. Files that ended ok and are counted, not listed (see
// download_report.h), are one testcase "(N more files, each ok)". time is in seconds,
// only where the capture's stamps give it.
//
// system-out holds the session's console lines, from its first record's line to its last
// record's, as the capture has them (terminal controls removed in the console mode, the
// time stamp kept): the first kHeadLines and the last kTailLines of them, each cut at
// kLineBytes, with a line saying what was left out. The lines are not kept by the report:
// they are read again (SessionLines), which an input that is read as it arrives does not
// allow; its system-out then says so and names the lines.
//
// Text from the capture, and names, are escaped as XML 1.0 needs, and every control byte
// and byte that is not well-formed UTF-8 is written as the visible \xHH (see printable), so
// that the document is well-formed whatever the capture held and nothing is silently lost.
//
// The document is written in input order on one thread: the same for any --jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "download_report.h"

namespace bootrom_classify::junit {

inline constexpr std::size_t kHeadLines = 500;
inline constexpr std::size_t kTailLines = 500;
inline constexpr std::size_t kLineBytes = 2048;

// The console lines `from` to `to` (physical line numbers) of the input `input` (an index
// into DownloadReport::inputs()), each handed to `line` without its line feed, in order;
// false when they cannot be read again, before any is handed on.
using LineSink = std::function<void(std::uint64_t number, std::string_view text)>;
using SessionLines = std::function<bool(std::size_t input, std::uint64_t from, std::uint64_t to,
                                        const LineSink& line)>;

// The name of the input `input` (an index into DownloadReport::inputs()).
using InputName = std::function<const std::string&(std::size_t input)>;

}  // namespace bootrom_classify::junit

namespace bootrom_classify {

// False when memory ran out while it was written: the document then ends with a testcase
// that says so, and is closed. `lines` may be empty: no session's lines can be read.
bool writeJunitReport(const DownloadReport& report, const junit::SessionLines& lines,
                      const std::function<void(std::string_view)>& write);
void appendJunitReport(std::string& out, const DownloadReport& report,
                       const junit::SessionLines& lines = {});
// For a report that writes its sessions as they end (see SessionOutlet): the pieces keep
// their sessions, and each suite, its lines read then, is made on the report's thread as
// the report takes it.
std::shared_ptr<SessionOutlet> junitSessionOutlet(junit::InputName inputName,
                                                  junit::SessionLines lines);

}  // namespace bootrom_classify
