#include "options.h"
#include "address_space_limit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/regex.hpp>

#include "duration_option.h"
#include "exit_status.h"
#include "help_text.h"
#include "messages.h"
#include "option_declarations.h"
#include "record_output.h"
#include "summary_csv.h"

namespace bootrom_classify {

namespace {

// The words of the options that take one of a few, each list in the order of its enum.
// ReportFormat after None; --summary takes the forms of kSummaryForms.
const std::string kReportFormats[] = {"text", "json", "html", "junit"};
const std::string kSummaryFormats[] = {"text", "json", "html", "csv"};
const ReportFormat kSummaryForms[] = {ReportFormat::Text, ReportFormat::Json, ReportFormat::Html,
                                      ReportFormat::Csv};

const std::string kFormats[] = {"text", "jsonl"};                  // RecordFormat
const std::string kLineModes[] = {"console", "exact"};             // LineMode
const std::string kColourChoices[] = {"auto", "always", "never"};  // ColourChoice

// A usage error found while reading the command line: what to say after
// "bootrom-classify: ".
struct UsageError {
  std::string what;
};

// An argument of the user's as messages show it: in single quotes, control bytes escaped.
std::string quotedArgument(const std::string& text) {
  std::string out = "'";
  appendEscaped(out, text, '\'');
  return out + "'";
}

// "a, b or c"
template <typename Word, std::size_t N>
std::string alternatives(const Word (&words)[N]) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += i + 1 == N ? " or " : ", ";
    out += words[i];
  }
  return out;
}

// The enum value that `value` names among `words`, else a usage error that says which
// words the option takes.
template <typename Enum, std::size_t N>
Enum chosen(const char* option, const std::string& value, const std::string (&words)[N],
            int firstValue = 0) {
  const auto at = std::find(std::begin(words), std::end(words), value);
  if (at == std::end(words)) {
    throw UsageError{std::string(option) + ": " + quotedArgument(value) + " is not " +
                     alternatives(words)};
  }
  return static_cast<Enum>(at - std::begin(words) + firstValue);
}

// A whole number from `lowest` to `highest`, else a usage error.
unsigned number(const char* option, const std::string& text, unsigned lowest, unsigned highest) {
  unsigned long long value = 0;
  bool valid = !text.empty() && text.size() <= 10;
  for (const char c : text) {
    valid = valid && std::isdigit(static_cast<unsigned char>(c));
    if (valid) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (!valid || value < lowest || value > highest) {
    throw UsageError{std::string(option) + ": " + quotedArgument(text) + " is not a number from " +
                     std::to_string(lowest) + " to " + std::to_string(highest)};
  }
  return static_cast<unsigned>(value);
}

bool looksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The first argument that names no option, an option without its value or a flag given
// one, in the tool's words, before CLI11 reads them (it would word it in its own, and
// take "--count=0" for no --count). Values are checked after parsing.
std::optional<std::string> misuse(const CLI::App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    if (!looksLikeOption(arg)) continue;
    const bool longName = arg[1] == '-';
    // A short name is one letter; a flag's may be followed by more flags ("-cf").
    for (std::size_t at = 1; at < arg.size();) {
      const std::size_t end = longName ? std::min(arg.find('='), arg.size()) : at + 1;
      const std::string name = longName ? arg.substr(0, end) : "-" + arg.substr(at, 1);
      const CLI::Option* option = app.get_option_no_throw(name);
      if (option == nullptr) return "unknown option " + quotedArgument(name);
      const bool valueHere = end < arg.size();  // after '=', or after a short name
      if (option->get_items_expected_min() == 0) {
        if (longName && valueHere) return name + " takes no value";
        at = longName ? arg.size() : at + 1;
        continue;
      }
      if (!valueHere) {
        if (i + 1 == args.size() || looksLikeOption(args[i + 1])) {
          return name + " needs a value (" + option->get_type_name() + ")";
        }
        ++i;
      }
      break;
    }
  }
  return std::nullopt;
}

// Whether the word after "--report" or "--summary" is meant as its form: one of the forms,
// or a word of letters alone ("JSON", "csv"), which then is refused as no form rather than
// read as a file; a file of such a name is still given as "./JSON".
bool meantAsForm(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// "--report" and "--summary" take an optional form: "--report json FILE" and "--report
// FILE" both mean what they say. CLI11 cannot look ahead, so the form is joined to the
// option here ("--report=json", "--report=text") before the command line is parsed.
std::vector<std::string> withReportForm(int argc, const char* const argv[]) {
  std::vector<std::string> args(argv, argv + argc);
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] != "--report" && args[i] != "--summary") continue;
    const bool formNext = i + 1 < args.size() && meantAsForm(args[i + 1]);
    args[i] += "=" + (formNext ? args[i + 1] : std::string("text"));
    if (formNext) args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return args;
}

}  // namespace

const char* reportFormatName(ReportFormat form) {
  if (form == ReportFormat::Csv) return "csv";  // a summary's form only
  return form == ReportFormat::None ? "" : kReportFormats[static_cast<int>(form) - 1].c_str();
}

bool periodChosen(const Options& options) {
  return options.sinceMs.has_value() || options.untilMs.has_value();
}

SessionPeriod periodOf(const Options& options) { return {options.sinceMs, options.untilMs}; }

unsigned threadsOf(const Options& options) {
  if (options.jobs != 0) return options.jobs;
  return std::max(1u,
                  std::min(std::thread::hardware_concurrency(), threadsTheAddressSpaceAllows()));
}

std::optional<std::size_t> parseSize(const std::string& text) {
  std::size_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (std::numeric_limits<std::size_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  int shift = 0;
  if (i < text.size()) {
    switch (std::toupper(static_cast<unsigned char>(text[i++]))) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
      default:
        return std::nullopt;
    }
  }
  if (i != text.size() || value == 0) return std::nullopt;
  if (shift != 0 && value > (std::numeric_limits<std::size_t>::max() >> shift)) {
    return std::nullopt;
  }
  return value << shift;
}

namespace {

// The words that an option (named without its dashes: "report") takes, one a line, for
// the shell's completion (--values-of); nothing for an option that takes none of a few.
std::optional<std::string> valuesOf(const std::string& option) {
  const auto lines = [](const auto& words) {
    std::string out;
    for (const auto& word : words) out += std::string(word) + "\n";
    return out;
  };
  if (option == "report") return lines(kReportFormats);
  if (option == "summary") return lines(kSummaryFormats);
  if (option == "format") return lines(kFormats);
  if (option == "lines") return lines(kLineModes);
  if (option == "color" || option == "colour") return lines(kColourChoices);
  if (option == "prefix") return lines(std::array<const char*, 1>{"none"});
  if (option == "table") return lines(kSummaryTableNames);
  if (option == "baud") {
    std::string out;
    for (const unsigned baud : kCommonBauds) out += std::to_string(baud) + "\n";
    return out;
  }
  return std::nullopt;
}

using IsSet = std::function<bool(const char*)>;

// --merge reads summaries, not captures: nothing that reads or shapes records goes with it.
void refuseWithMerge(const Options& options, const IsSet& set) {
  const char* const reading[] = {
      "--report", "--count",    "--format", "--trace",     "--serial",     "--follow", "--lines",
      "--prefix", "--max-line", "--save",   "--reconnect", "--list-ports", "--jobs"};
  for (const char* option : reading) {
    if (set(option)) {
      throw UsageError{std::string("--merge reads summaries, not captures: no ") + option +
                       " with it"};
    }
  }
  if (options.inputs.empty() && options.recursive.empty()) {
    throw UsageError{"--merge needs the summaries to merge: give their FILEs"};
  }
}

// The form given to --report or --summary; a word that is none may have been meant as a
// file, and the error says how to give one of that name.
template <std::size_t N>
ReportFormat reportForm(const char* option, const std::string& form,
                        const std::string (&forms)[N]) {
  try {
    return chosen<ReportFormat>(option, form, forms, 1);
  } catch (UsageError& e) {
    e.what += " (a FILE of that name: " + quotedArgument("./" + form) + ")";
    throw;
  }
}

void checkEngine(const Options& options) {
  try {
    const boost::regex engine(options.engine);
    (void)engine;
  } catch (const std::exception& e) {
    throw UsageError{"--engine: not a valid regular expression: " + options.engine + " (" +
                     e.what() + ")"};
  }
}

// --baseline with --since/--until sets the period's days beside the baseline's. The
// summary of a period holds only its own sessions, so the baseline must lie within it: a
// baseline outside would be compared with no sessions at all.
void checkPeriodBesideBaseline(const Options& options) {
  const Period chosen = periodOf(options).span();
  if (!chosen.wholeDays()) {
    throw UsageError{
        "--baseline compares whole days: give --since and --until as dates (as 2026-12-22)"};
  }
  const Period& baseline = *options.baseline;
  if (baseline.begin < chosen.begin || baseline.end > chosen.end) {
    throw UsageError{"--baseline " + quotedArgument(options.baselineText) +
                     " lies outside --since/--until: a summary of a period holds only its "
                     "sessions (give a period that holds the baseline)"};
  }
}

// --since, --until and --engine-is choose what a summary is of.
void readSummaryChoices(Options& options, const GivenOptions& given, const IsSet& set) {
  for (const char* option : {"--since", "--until", "--engine-is"}) {
    if (set(option) && options.summary == ReportFormat::None) {
      throw UsageError{std::string(option) + " chooses what --summary is of: give --summary too"};
    }
    if (set(option) && options.merge) {
      throw UsageError{std::string(option) +
                       " chooses among captures, not summaries: not with --merge"};
    }
  }
  if (set("--engine-is")) {
    if (options.database.empty() && !set("--engine")) {
      throw UsageError{
          "--engine-is chooses an engine's captures: give --engine too (or --db, which knows "
          "them)"};
    }
    options.engineIs = given.engineIs;
  }
  const auto time = [](const char* option, const std::string& text) {
    try {
      return parseUtcSpan(text);
    } catch (const PeriodError& e) {
      throw UsageError{std::string(option) + ": " + quotedArgument(e.text) + " " + e.what()};
    }
  };
  if (set("--since")) options.sinceMs = time("--since", given.since).begin;
  if (set("--until")) options.untilMs = time("--until", given.until).end;
  if (options.sinceMs && options.untilMs && *options.sinceMs >= *options.untilMs) {
    throw UsageError{"--since " + quotedArgument(given.since) + " is not before --until " +
                     quotedArgument(given.until) + ": no session can begin between them"};
  }
  if (options.baseline && periodChosen(options)) checkPeriodBesideBaseline(options);
}

// --table and --baseline: which table of the summary, compared with which days.
void readSummaryTables(Options& options, const GivenOptions& given, const IsSet& set) {
  if (set("--baseline")) {
    if (options.summary == ReportFormat::None) {
      throw UsageError{"--baseline compares periods of the fleet summary: give --summary too"};
    }
    try {
      options.baseline = parsePeriod(given.baseline);
    } catch (const PeriodError& e) {
      throw UsageError{"--baseline: " + quotedArgument(e.text) + " " + e.what()};
    }
    if (!options.baseline->wholeDays()) {
      throw UsageError{"--baseline: " + quotedArgument(given.baseline) +
                       " is not whole days; the summary counts by day (give dates, as "
                       "2026-12-01..2026-12-07)"};
    }
    options.baselineText = given.baseline;
  }
  if (options.summary == ReportFormat::Csv && !set("--table")) {
    throw UsageError{std::string("--summary csv writes one table: give --table NAME (") +
                     alternatives(kSummaryTableNames) + ")"};
  }
  if (!set("--table")) return;
  if (options.summary != ReportFormat::Csv) {
    throw UsageError{"--table chooses the table that --summary csv writes: give --summary csv"};
  }
  options.table = summaryTableNamed(given.table);
  if (!options.table) {
    throw UsageError{"--table: " + quotedArgument(given.table) + " is not " +
                     alternatives(kSummaryTableNames)};
  }
  if (needsBaseline(*options.table) && !options.baseline) {
    throw UsageError{"--table " + quotedArgument(given.table) +
                     " compares with a baseline: give --baseline FROM..TO"};
  }
}

// --db adds captures to the database, or with --summary writes what it holds.
void checkDatabase(const Options& options, const IsSet& set) {
  if (set("--engine") && options.summary != ReportFormat::None) {
    throw UsageError{
        "--summary --db takes each capture's engine from the database: no --engine with it"};
  }
  if (set("--engine")) checkEngine(options);
  if (options.merge) throw UsageError{"--merge writes a summary of summaries: no --db with it"};
  if (options.summary != ReportFormat::None) {
    if (!options.inputs.empty() || !options.recursive.empty()) {
      throw UsageError{
          "--summary --db writes the summary of what the database holds: no FILEs "
          "or -r with it"};
    }
    return;
  }
  const char* const other[] = {"--report", "--count",     "--format",    "--trace",
                               "--serial", "--follow",    "--save",      "--output",
                               "--lines",  "--reconnect", "--list-ports"};
  for (const char* option : other) {
    if (set(option)) {
      throw UsageError{std::string("--db adds captures to the database: no ") + option +
                       " with it (--summary --db writes what it holds)"};
    }
  }
  const bool standardInput =
      std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end();
  if ((options.inputs.empty() && options.recursive.empty()) || standardInput) {
    throw UsageError{"--db needs the capture FILEs or -r folders to add (not standard input)"};
  }
}

// The values CLI11 read as text, read as what they choose; a usage error for a bad one.
// --report, --summary and what goes with them: --merge, --db, --engine, the summary's
// tables and choices, --output.
void readReportChoices(Options& options, const GivenOptions& given, const IsSet& set) {
  if (!given.report.empty()) {
    options.report = reportForm("--report", given.report, kReportFormats);
    if (options.count || set("--format")) {
      throw UsageError{
          "--report writes the report in place of the records: no --count or --format with "
          "it"};
    }
  }
  if (!given.summary.empty()) {
    options.summary = kSummaryForms[static_cast<std::size_t>(
                                        reportForm("--summary", given.summary, kSummaryFormats)) -
                                    1];
    if (options.count || set("--format") || !given.report.empty()) {
      throw UsageError{
          "--summary writes the summary in place of the records: no --report, --count or "
          "--format with it"};
    }
  }
  if (options.merge) {
    if (options.summary == ReportFormat::None) options.summary = ReportFormat::Text;
    refuseWithMerge(options, set);
  }
  readSummaryTables(options, given, set);
  if (!options.database.empty()) checkDatabase(options, set);
  if (set("--engine") && options.database.empty() &&
      (options.summary == ReportFormat::None || options.merge)) {
    throw UsageError{
        "--engine names the engine of each capture added with --db or summarised with "
        "--summary: give one of them too (not --merge)"};
  }
  if (set("--engine") && options.database.empty()) checkEngine(options);
  readSummaryChoices(options, given, set);
  if (set("--output") && given.report.empty() && options.summary == ReportFormat::None) {
    throw UsageError{
        "--output is where --report writes the report (or --summary the summary): give one of "
        "them too"};
  }
}

// How the records are read and written: --format, --lines, --color, --jobs, --baud,
// --max-line, --prefix.
void readRecordChoices(Options& options, const GivenOptions& given, const IsSet& set) {
  if (set("--format")) options.format = chosen<RecordFormat>("--format", given.format, kFormats);
  if (set("--lines")) options.lines = chosen<LineMode>("--lines", given.lines, kLineModes);
  if (set("--color")) {
    options.colour = chosen<ColourChoice>("--color", given.colour, kColourChoices);
  }
  if (set("--jobs")) options.jobs = number("--jobs", given.jobs, 0, 256);
  if (set("--baud")) options.baud = number("--baud", given.baud, 50, 4000000);
  if (set("--max-line")) {
    const std::optional<std::size_t> size = parseSize(given.maxLine);
    if (!size) {
      throw UsageError{"--max-line: " + quotedArgument(given.maxLine) +
                       " is not a size such as 64M, 512K or 4096"};
    }
    options.maxLine = *size;
  }
  if (given.prefix == "none" || (given.prefix.empty() && options.lines == LineMode::Exact)) {
    options.prefix.mode = PrefixSetting::Mode::None;
  } else if (!given.prefix.empty()) {
    try {
      options.prefix.custom = TimePrefix::custom(given.prefix);
    } catch (const std::exception& e) {
      throw UsageError{"--prefix: not a valid regular expression: " + given.prefix + " (" +
                       e.what() + ")"};
    }
    options.prefix.mode = PrefixSetting::Mode::Custom;
  }
}

void readChoices(Options& options, const GivenOptions& given, const IsSet& set) {
  readReportChoices(options, given, set);
  readRecordChoices(options, given, set);
}

// A usage error for options that do nothing together.
void refuseClashes(const Options& options, const IsSet& set) {
  const bool named = !options.inputs.empty() || !options.recursive.empty();
  if (!options.serial.empty() && (named || options.follow)) {
    throw UsageError{"--serial reads the port alone: no FILE, -r or --follow with it"};
  }
  if (options.serial.empty() && set("--baud")) {
    throw UsageError{"--baud is the speed of --serial: give --serial too"};
  }
  if (options.follow &&
      (options.inputs.size() != 1 || !options.recursive.empty() || options.inputs.front() == "-")) {
    throw UsageError{"--follow follows exactly one FILE (not standard input, no -r)"};
  }
  if (options.trace && set("--jobs")) {
    throw UsageError{
        "--trace classifies each input as one message in one thread: no --jobs "
        "with it"};
  }
  const bool colouredRecords =
      options.report == ReportFormat::None && options.summary == ReportFormat::None;
  if (options.colour == ColourChoice::Always && colouredRecords &&
      (options.count || options.format == RecordFormat::Jsonl)) {
    throw UsageError{
        "--color=always colours text records and the text report: not --count or "
        "--format jsonl"};
  }
  if (options.save.empty() && (options.saveStamps || options.saveAppend)) {
    throw UsageError{"--save-stamps and --save-append say how --save writes: give --save too"};
  }
  if (!options.save.empty() && (options.inputs.size() > 1 || !options.recursive.empty())) {
    throw UsageError{"--save keeps what one live input sends: one FILE at most, no -r"};
  }
  // A --prefix of the user's takes the arrival stamp off before its own form; exact lines
  // and --prefix none would leave the stamps in the text.
  if (options.saveStamps &&
      (options.lines == LineMode::Exact || options.prefix.mode == PrefixSetting::Mode::None)) {
    throw UsageError{
        "--save-stamps writes stamps that the console mode takes off: no --lines exact or "
        "--prefix none with it"};
  }
  if (options.listPorts) {
    const bool reads = named || options.follow || !options.serial.empty() || options.count ||
                       options.trace || options.report != ReportFormat::None ||
                       options.summary != ReportFormat::None;
    const bool shapesRecords = set("--lines") || set("--prefix") || set("--max-line") ||
                               set("--jobs") || options.colour == ColourChoice::Always;
    if (reads || shapesRecords) {
      throw UsageError{
          "--list-ports lists the ports and reads none: no FILE, -r, --follow, --serial, "
          "--report, --summary, --count, --trace, --lines, --prefix, --max-line, --jobs or "
          "--color=always "
          "with it"};
    }
  }
  if (options.reconnect && options.serial.empty()) {
    throw UsageError{"--reconnect waits for the port of --serial: give --serial too"};
  }
  if (options.reconnect && options.trace) {
    // --trace writes the records at the end: the gap would reach the report before them.
    throw UsageError{"--reconnect reads on across gaps as it goes: no --trace with it"};
  }
}

// A DURATION option's value, else a usage error that names the syntax.
std::chrono::milliseconds duration(const char* option, const std::string& text) {
  const auto value = parseDuration(text);
  if (!value) {
    throw UsageError{std::string(option) + ": " + quotedArgument(text) + " is not a duration (" +
                     kDurationSyntax + ")"};
  }
  return *value;
}

// --until-verdict, --timeout and --settle: when a live run with --report ends on its own.
// Whether the input is live is known only when it is looked at (see liveEndRefusal).
void readLiveEnd(Options& options, const GivenOptions& given, const IsSet& set) {
  if (set("--timeout")) {
    options.timeout = duration("--timeout", given.timeout);
    options.timeoutText = given.timeout;
  }
  if (set("--settle")) options.settle = duration("--settle", given.settle);
  const bool ends = options.untilVerdict || set("--timeout");
  if (set("--settle") && !ends) {
    throw UsageError{"--settle says when a download is over: give --until-verdict or --timeout"};
  }
  if (!ends) return;
  if (options.report == ReportFormat::None) {
    throw UsageError{"--until-verdict and --timeout end a live run's --report: give --report too"};
  }
  if (options.trace) {
    throw UsageError{
        "--trace classifies each input whole at its end: no --until-verdict or --timeout with "
        "it"};
  }
  if (options.inputs.size() > 1 || !options.recursive.empty()) {
    throw UsageError{"--until-verdict and --timeout watch one live input: one FILE at most, no -r"};
  }
}

// The options from the values CLI11 read; with no input named, standard input.
Options checked(Options options, const GivenOptions& given, const CLI::App& app) {
  const IsSet set = [&app](const char* name) { return app.count(name) > 0; };
  readChoices(options, given, set);
  refuseClashes(options, set);
  readLiveEnd(options, given, set);
  const bool named = !options.inputs.empty() || !options.recursive.empty();
  if (!named && options.serial.empty() && !options.listPorts) options.inputs.push_back("-");
  return options;
}

}  // namespace

std::optional<Options> parseOptions(int argc, const char* const argv[], std::ostream& out,
                                    std::ostream& err, int& exitCode) {
  Options options;
  GivenOptions given;
  CLI::App app("", kToolName);
  // Same options on every platform: on Windows CLI11 would also take "/x" for an option,
  // and so refuse an absolute path such as Wine's "/home/.../console.log".
  app.allow_windows_style_options(false);
  // A repeated option takes its last value, as in most tools.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The report's list of codes without its heading line.
  app.footer(helpFooter());
  declareOptions(app, options, given);
  const auto usageError = [&](const std::string& what) {
    err << messageLine(what) << "Run '" << kToolName << " --help' for usage.\n";
    exitCode = ExitStatus_Trouble;
    return std::nullopt;
  };
  const std::vector<std::string> args = withReportForm(argc, argv);
  std::vector<const char*> joined;
  for (const std::string& arg : args) joined.push_back(arg.c_str());
  if (const std::optional<std::string> wrong = misuse(app, args)) return usageError(*wrong);
  try {
    app.parse(static_cast<int>(joined.size()), joined.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    exitCode = ExitStatus_Ok;
    return std::nullopt;
  } catch (const CLI::CallForVersion&) {
    out << app.version() << "\n";
    exitCode = ExitStatus_Ok;
    return std::nullopt;
  } catch (const CLI::ParseError&) {
    return usageError("the command line cannot be read");  // what misuse() does not foresee
  }
  if (app.count("--values-of") > 0) {
    const std::optional<std::string> words = valuesOf(given.valuesOf);
    if (!words)
      return usageError("--values-of: " + quotedArgument(given.valuesOf) +
                        " takes no words of a few");
    out << *words;
    exitCode = ExitStatus_Ok;
    return std::nullopt;
  }
  try {
    options = checked(std::move(options), given, app);
  } catch (const UsageError& e) {
    return usageError(e.what);
  }
  exitCode = ExitStatus_Ok;
  return options;
}

}  // namespace bootrom_classify
