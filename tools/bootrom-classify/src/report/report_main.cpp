// bootrom-report: reads boot-ROM console captures and writes what happened in their
// firmware downloads, as text, JSON or a self-contained HTML page (see --help). On a
// terminal, while the input is live (a pipe, a terminal), a view with a progress bar per
// file is redrawn as lines arrive; the final report follows when the input ends or on
// Ctrl-C.
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bootrom.h"
#include "report/download_report.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/live_view.h"
#include "report/report_exit.h"
#include "report/text_report.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

using namespace bootrom_classify;
using zib::telvik::quon::Bootrom;
using zib::telvik::quon::ParsedMessage;

constexpr const char* kStandardInput = "(standard input)";
#if defined(_WIN32)
// A Windows console shows the redraw's escape sequences only when told to: ask for it.
constexpr bool kLiveByDefault = false;
#else
constexpr bool kLiveByDefault = true;
#endif

// The signal handler does nothing but set this flag, which the reading loops test; its type is one
// that a handler may write.
volatile std::sig_atomic_t interrupted = 0;

// Empty inputs mean standard input, and an empty output means standard output.
struct Options {
  std::vector<std::string> inputs;
  std::string format = "text";
  std::string output;
  std::string live = "auto";
  std::string colour = "auto";
};

// A variable that is set but empty counts as not set.
bool envSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The first variable that is not empty decides, in the order the C library uses: with LC_ALL=C and
// LANG=en_US.UTF-8 the answer is false.
bool utf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

// The terminal's columns or rows: from the terminal, else from the environment variable.
std::size_t terminalSize(bool columns) {
#if !defined(_WIN32)
  winsize size{};
  // A terminal may answer with sizes of 0, which are passed over like a failed call.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return columns ? size.ws_col : size.ws_row;
  }
#endif
  if (const char* text = std::getenv(columns ? "COLUMNS" : "LINES")) {
    // atol gives 0 for text that is not a number, so such a value falls through to 80 by 24.
    if (const long value = std::atol(text); value > 0) return static_cast<std::size_t>(value);
  }
  return columns ? 80 : 24;
}

// True for pipes, terminals and other things that are not regular files; false also when fstat
// fails.
bool isLive(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
}

// The live view on standard output: each call replaces the previous frame.
class LiveScreen {
 public:
  // The terminal's size is taken once, when the screen is built.
  explicit LiveScreen(bool colour)
      : style{terminalSize(true), terminalSize(false), colour, utf8Locale()} {}

  void draw(const DownloadReport& report) { show(liveFrame(report, style)); }
  // An empty frame erases the view and leaves the cursor where it began, so the final report takes
  // its place.
  void clear() { show({}); }

 private:
  void show(const std::vector<std::string>& frame) {
    const std::string bytes = redrawFrame(shown, frame);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    // The next redraw goes up by this many rows, so it has to match what was just written.
    shown = frame.size();
  }

  LiveStyle style;
  std::size_t shown = 0;
};

// Reads one input to its end (or to Ctrl-C), splitting it into lines at line feeds (a
// carriage return before one is dropped), and feeds each line's records to the report.
// Returns false when the input could not be read.
bool readInput(int fd, const std::string& name, DownloadReport& report, LiveScreen* screen) {
  std::vector<char> buffer(1 << 16);
  // Holds the start of a line whose line feed has not been read yet, from one read to the next.
  std::string partial;
  std::list<ParsedMessage> records;
  std::uint64_t number = 0;
  auto classify = [&](std::string_view line) {
    // Counted before parsing, so blank lines and lines that fail to parse keep later numbers in
    // step with the capture. The first line is 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line that throws is reported and reading goes on; records gathered before the throw are
    // still added below.
    try {
      Bootrom::parseLine(line, records, false);
    } catch (const std::exception& error) {
      std::cerr << "bootrom-report: " << name << ":" << number << ": " << error.what() << "\n";
    }
    for (const ParsedMessage& record : records) report.add(number, nullptr, record);
    records.clear();
  };
  for (;;) {
    const auto got = ::read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
    // A signal other than the ones caught for stopping only interrupts the read, which is tried
    // again. Once the flag is set, a failed read counts as the end of input and not as an error.
    if (got < 0 && errno == EINTR && !interrupted) continue;
    if (got < 0 && !interrupted) {
      std::cerr << "bootrom-report: " << name << ": " << std::strerror(errno) << "\n";
      return false;
    }
    if (got <= 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    for (std::size_t feed; (feed = chunk.find('\n')) != std::string_view::npos;) {
      // A line that lies whole in the chunk is passed on without a copy. For the reads "ab\ncd"
      // and "ef\n", "ab" goes straight through, "cd" waits in partial, and the second read
      // completes "cdef".
      if (partial.empty()) {
        classify(chunk.substr(0, feed));
      } else {
        partial.append(chunk.data(), feed);
        classify(partial);
        partial.clear();
      }
      chunk.remove_prefix(feed + 1);
    }
    partial.append(chunk.data(), chunk.size());
    // Drawn once per read and not per line, so a burst of lines costs one redraw.
    if (screen) screen->draw(report);
    // The signal may have come while parsing or drawing; without this test the next read could
    // block with nothing to wake it.
    if (interrupted) break;
  }
  // A last line without a line feed counts too, including one cut short by an interrupt.
  if (!partial.empty()) classify(partial);
  return true;
}

void onInterrupt(int) { interrupted = 1; }

void catchInterrupt() {
#if defined(_WIN32)
  std::signal(SIGINT, onInterrupt);
#else
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns, and the report is written
  sigaction(SIGINT, &action, nullptr);
  // A polite request to end is handled like Ctrl-C, so the report is written then as well.
  sigaction(SIGTERM, &action, nullptr);
#endif
}

// Reads the inputs in turn into one report, closes it with finish, takes the live view off the
// screen and only then writes the chosen format.
int run(const Options& options) {
  const bool toTerminal = options.output.empty() && isatty(fileno(stdout));
  const bool colour =
      options.colour == "always" || (options.colour == "auto" && toTerminal && !envSet("NO_COLOR"));
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.push_back("-");

  bool trouble = false;
  DownloadReport report;
  LiveScreen screen(colour);
  bool liveShown = false;
  catchInterrupt();
  for (const std::string& input : inputs) {
    // After an interrupt the remaining inputs are not opened, but the report on what was read is
    // still written.
    if (interrupted) break;
    const bool standard = input == "-";
    const std::string name = standard ? kStandardInput : input;
    const int fd = standard ? fileno(stdin) : ::open(input.c_str(), O_RDONLY);
    // An input that cannot be opened does not stop the others; it only changes the exit status at
    // the end.
    if (fd < 0) {
      std::cerr << "bootrom-report: " << input << ": " << std::strerror(errno) << "\n";
      trouble = true;
      continue;
    }
#if defined(_WIN32)
    _setmode(fd, _O_BINARY);
#endif
    // Decided for each input, so a regular file can be read quietly and a pipe after it shown
    // live. "always" skips the tests for a terminal and for the kind of input.
    const bool live = options.live == "always" || (options.live == "auto" && kLiveByDefault &&
                                                   isatty(fileno(stdout)) && isLive(fd));
    liveShown |= live;
    report.beginInput(name);
    // The call stands to the right of |=, which does not short-circuit, so the input is read even
    // when an earlier one gave trouble.
    trouble |= !readInput(fd, name, report, live ? &screen : nullptr);
    if (!standard) ::close(fd);
  }
  report.finish();
  if (liveShown) screen.clear();

  // The whole report is built in memory before the output is opened, so an exception while
  // building it leaves an existing file as it was.
  std::string out;
  if (options.format == "json") {
    appendJsonReport(out, report);
  } else if (options.format == "html") {
    appendHtmlReport(out, report);
  } else {
    appendTextReport(out, report, colour);
  }
  // Binary mode keeps line feeds as they are on Windows. The flush makes a full disk show up here
  // instead of at exit, when the status could no longer tell; standard output is flushed but left
  // open.
  std::FILE* file = options.output.empty() ? stdout : std::fopen(options.output.c_str(), "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fflush(file) != 0 || (file != stdout && std::fclose(file) != 0)) {
    std::cerr << "bootrom-report: write error: "
              << (options.output.empty() ? "standard output" : options.output) << ": "
              << std::strerror(errno) << "\n";
    return ReportExit_Trouble;
  }
  // Goes to standard error, like the other messages, so standard output carries nothing but the
  // report and the live view.
  if (!options.output.empty()) {
    std::cerr << "bootrom-report: " << options.format << " report written to " << options.output
              << "\n";
  }
  // Trouble outranks the verdict: if one input could not be read, the status says so even when a
  // download failed, though the report has been written.
  return trouble ? ReportExit_Trouble : reportExitStatus(report);
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Options options;
  CLI::App app(
      "Reads boot-ROM console captures and tells what happened in their firmware downloads: "
      "per session the files written, their attempts and outcomes, the error codes, reboots "
      "and deep sleep, and a verdict.",
      "bootrom-report");
  app.add_option("FILE", options.inputs, "Captures to read; none or - : standard input");
  app.add_option("--format", options.format, "text (default), json or html")
      ->check(CLI::IsMember({"text", "json", "html"}));
  app.add_option("-o,--output", options.output, "Write the report to this file");
  app.add_option("--live", options.live,
                 "auto (default: on a terminal, while an input is not a regular file; not on "
                 "Windows), always or never: redraw a live view with a progress bar per file")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_option("--color,--colour", options.colour,
                 "auto (default: on a terminal unless NO_COLOR is set), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.footer(reportExitHelp());
  try {
    // CLI11 signals --help by an exception that is itself a ParseError, so its handler has to come
    // first, or help would end as a command-line error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << "bootrom-report: " << error.what() << "\nRun with --help for more.\n";
    return ReportExit_Trouble;
  }
  // What escapes from run, such as running out of memory, becomes a message and the trouble status
  // instead of ending the process abruptly.
  try {
    return run(options);
  } catch (const std::exception& error) {
    std::cerr << "bootrom-report: " << error.what() << "\n";
    return ReportExit_Trouble;
  }
}
