/*
 * Turns the command line into Options and holds the help texts. parseOptions binds each option to
 * a variable, lets CLI11 fill them in, and then settles what CLI11 leaves open: the format as an
 * enum and the default input. Help and usage errors arrive as exceptions and end in an empty
 * result with the exit code set, so the caller only has to test the optional.
 */
#include "classify_options.h"

#include <string>

#include <CLI/CLI.hpp>

namespace bootrom_classify {

namespace {

constexpr const char* kDescription =
    "Classifies the lines of boot-ROM console captures: every line is matched as a whole\n"
    "against each boot-ROM message pattern, and each match is written as one record with\n"
    "its line number, its type, its captured texts and, where the second text reports it,\n"
    "the outcome (ok, failed, or both). A line that several patterns match gives several\n"
    "records; a line that none matches gives none.\n"
    "\n"
    "With no FILE, or where FILE is -, standard input is read. Inputs are read in\n"
    "batches of whole lines, so memory stays bounded whatever their size (only a line\n"
    "longer than a batch is held whole).";

// Promises made to the user about behaviour that lives elsewhere: the exit statuses 1 and 2 are
// kLineFailed and kInputFailed in classify_tool.cpp, so a change on either side needs the same
// change on the other.
constexpr const char* kFooter =
    "Output:\n"
    "  text   one line a record: [FILE:]LINE: TYPE \"SUBMATCH\"... [ok|failed|ok,failed]\n"
    "         (FILE: only with several inputs). In the quoted texts \\\" \\\\ \\r \\t stand\n"
    "         for themselves and \\xHH for any other control byte or byte outside ASCII.\n"
    "  jsonl  one JSON object a record with the keys \"line\", \"type\", \"submatches\",\n"
    "         \"succeeded\", \"failed\", and \"file\" with several inputs. Valid UTF-8 is\n"
    "         written as it is; each byte that is not part of valid UTF-8 becomes U+FFFD.\n"
    "  --count writes, for each input, the number of records of each type, of records in\n"
    "  all and of lines read (a last line without a line feed counts); with several\n"
    "  inputs, in text, one block per input and a block for all of them.\n"
    "\n"
    "--trace turns on the logging library's trace level 2 and classifies each input as\n"
    "one message, so that the classifier's trace records appear (on standard error, or\n"
    "where MAV_LOG says). Each input is then held whole in memory and --jobs is unused.\n"
    "\n"
    "Exit status: 0 when every input was classified; 1 when a line made the regular-\n"
    "expression library give up (its complexity limits): the line is reported with its\n"
    "number and classification goes on with the next line (with --trace, the rest of that\n"
    "input is not classified); 2 for a usage error, an input that cannot be read (the\n"
    "other inputs are still classified) or output that cannot be written.";

}  // namespace

std::optional<Options> parseOptions(int argc, const char* const argv[], std::ostream& out,
                                    std::ostream& err, int& exitCode) {
  // CLI11 keeps references to these fields and writes to them during parse(), so the object must
  // stay in place until parsing is done.
  Options options;
  CLI::App app(kDescription, "bootrom-classify");
  // Same options on every platform: on Windows CLI11 would also take "/x" for an option,
  // and so refuse an absolute path such as Wine's "/home/.../console.log".
  app.allow_windows_style_options(false);
  app.footer(kFooter);
  app.add_option("FILE", options.inputs, "Console captures to classify (- for standard input)")
      ->type_name("");
  // Holds the word as typed, since the check below compares strings; it becomes a Format only
  // after parsing. The initial value applies when the option is absent.
  std::string format = "text";
  app.add_option("--format", format, "Output format: text (default) or jsonl")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "jsonl"}));
  app.add_flag("--count", options.count,
               "Write the number of records of each type and in all, and of lines read");
  // The range refuses an explicit 0, so a 0 in options.jobs can only mean that the option was not
  // given.
  app.add_option("--jobs", options.jobs,
                 "Classify in N threads; the output is the same for any N "
                 "(default: the machine's cores, used where an input is larger than one "
                 "batch of 1 MiB)")
      ->type_name("N")
      ->check(CLI::Range(1u, 256u));
  app.add_flag("--trace", options.trace,
               "Turn on trace level 2 and classify each input as one message");
  // CallForHelp is itself a kind of ParseError, so its handler has to come first; otherwise --help
  // would be reported as an error with exit code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    exitCode = 0;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    err << "bootrom-classify: " << e.what() << "\nRun 'bootrom-classify --help' for usage.\n";
    exitCode = 2;
    return std::nullopt;
  }
  // IsMember let only the two words through, so anything other than "jsonl" is "text" here.
  options.format = format == "jsonl" ? Format::Jsonl : Format::Text;
  // Ensures at least one input, so the tool's loop over the inputs needs no special case for
  // standard input.
  if (options.inputs.empty()) options.inputs.push_back("-");
  exitCode = 0;
  return options;
}

}  // namespace bootrom_classify
