#include "option_declarations.h"

#include <string>

#include "batch_reader.h"
#include "build_version.h"
#include "messages.h"
#include "reconnecting_source.h"

namespace bootrom_classify {

namespace {

void declareInputs(CLI::App& app, Options& options, GivenOptions& given) {
  app.add_option("FILE", options.inputs, "Console captures to classify (- for standard input)")
      ->type_name("")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("-r,--recursive", options.recursive,
                 "Classify every regular file below DIR, in name order (may be repeated)")
      ->type_name("DIR")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_flag("-f,--follow", options.follow,
               "Follow the one FILE as it grows, across truncation and rotation, waiting for "
               "it if it is not there yet; end with Ctrl-C");
  app.add_option("--serial", options.serial, "Read the serial port DEVICE (raw, 8N1)")
      ->type_name("DEVICE");
  app.add_option("--baud", given.baud,
                 "Speed of --serial (default " + std::to_string(kDefaultBaud) + ")")
      ->type_name("N");
}

void declareLines(CLI::App& app, GivenOptions& given) {
  app.add_option("--lines", given.lines,
                 "Where lines end: console (LF, CRLF, CR; default) or exact (LF)")
      ->type_name("MODE");
  app.add_option("--prefix", given.prefix,
                 "Time prefix: a regular expression, or none (default: detected in console mode)")
      ->type_name("REGEX|none");
  // The shift by 20 turns bytes into whole MiB and drops the remainder: a default of 1.5 MiB would
  // be shown as 1M, and one below 1 MiB as 0M.
  app.add_option("--max-line", given.maxLine,
                 "Skip (and report) lines longer than SIZE (default " +
                     std::to_string(BatchReader::kDefaultMaxLine >> 20) + "M)")
      ->type_name("SIZE");
}

void declareOutputs(CLI::App& app, Options& options, GivenOptions& given) {
  app.add_option("--format", given.format, "Output format: text (default) or jsonl")
      ->type_name("FORMAT");
  app.add_option("--color,--colour", given.colour,
                 "Colours in text records and the text report: auto (default: on a terminal, "
                 "unless NO_COLOR is set), always or never")
      ->type_name("WHEN");
  app.add_flag("-c,--count", options.count,
               "Write the number of records of each type and in all, and of lines read");
  app.add_option("--jobs", given.jobs,
                 "Classify in N threads, 0 for all cores (default); the output is the same for "
                 "any N (a file splits into batches of " +
                     std::to_string(BatchReader::kBatchBytes >> 20) +
                     " MiB; several files are read at once)")
      ->type_name("N");
  app.add_flag("--trace", options.trace,
               "Turn on trace level 2 and classify each input as one message");
  app.add_option("--report", given.report,
                 "Write the download report in place of the records: text (default), json, "
                 "html or junit")
      ->type_name("[FORM]");
  app.add_option("-o,--output", options.reportOutput, "Write the --report or --summary to FILE")
      ->type_name("FILE");
}

// What many captures say together: the fleet summary, and summaries made apart merged.
void declareSummaryOptions(CLI::App& app, Options& options, GivenOptions& given) {
  app.add_option("--summary", given.summary,
                 "Write the fleet summary of all the inputs in place of the records: text "
                 "(default), json, html, or csv (one --table)")
      ->type_name("[FORM]");
  app.add_option("--table", given.table,
                 "With --summary csv: the table to write: files, error-codes, days, "
                 "files-by-day, captures, baseline-files or baseline-codes")
      ->type_name("NAME");
  app.add_option("--baseline", given.baseline,
                 "With --summary: compare the other days (UTC) with these, per file and per "
                 "error code, biggest rise first; FROM..TO, dates (2026-12-01..2026-12-07)")
      ->type_name("FROM..TO");
  app.add_flag("--merge", options.merge,
               "The FILEs are JSON summaries (--summary json): write the summary of all their "
               "captures, in the --summary form");
  app.add_option("--db", options.database,
                 "Add the captures (FILEs, -r folders) to the fleet's SQLite database FILE; "
                 "with --summary, write the summary of what it holds")
      ->type_name("FILE");
  app.add_option("--engine", options.engine,
                 "With --db or --summary: the engine's name in each capture's path, a regular "
                 "expression (its group named engine, else the whole match)")
      ->type_name("REGEX");
  app.add_option("--engine-is", given.engineIs,
                 "With --summary: the summary of this engine's captures alone")
      ->type_name("NAME");
  app.add_option("--since", given.since,
                 "With --summary: of the sessions that began at TIME or later (ISO 8601, UTC; "
                 "a date alone: from its start)")
      ->type_name("TIME");
  app.add_option("--until", given.until,
                 "With --summary: of the sessions that began by TIME (ISO 8601, UTC; a date "
                 "alone: through its whole day)")
      ->type_name("TIME");
}

// What a service visit adds to a serial capture: the raw log, the list of ports, a port
// that comes back.
void declareVisitOptions(CLI::App& app, Options& options) {
  app.add_option("--save", options.save,
                 "Write every byte of the live input, unchanged, to FILE as it arrives (a "
                 "folder: a new file named with the date and time); an existing FILE is refused")
      ->type_name("FILE");
  app.add_flag("--save-stamps", options.saveStamps,
               "Stamp each line with its arrival (ISO 8601, UTC) in what --save writes and in "
               "what is classified, so that the saved file classifies the same");
  app.add_flag("--save-append", options.saveAppend,
               "Add to the end of an existing --save FILE instead of refusing it");
  app.add_flag("--list-ports", options.listPorts,
               "List the serial ports, one a line (--format jsonl: JSON Lines): the name to give "
               "--serial and what is known of it");
  // The number comes from kPortPoll but the unit is typed, so kPortPoll has to stay a count of
  // milliseconds for this text to be true.
  app.add_flag("--reconnect", options.reconnect,
               "When the --serial port goes away, wait for it (looking every " +
                   std::to_string(kPortPoll.count()) +
                   " ms) and read on in the same capture; end with Ctrl-C");
}

// When a live run with --report ends on its own.
void declareLiveEndOptions(CLI::App& app, Options& options, GivenOptions& given) {
  app.add_flag("--until-verdict", options.untilVerdict,
               "End the live run (--serial, --follow, a pipe or FIFO) with --report as soon as "
               "the download has its verdict: every file ended, then a reboot or deep-sleep "
               "line, or --settle with nothing new");
  app.add_option("--timeout", given.timeout,
                 "End the live run with --report after DURATION (a whole number and ms, s, m or "
                 "h: 500ms, 90s, 2m) with the report so far: cut short, exit 4, when the "
                 "download had no verdict by then")
      ->type_name("DURATION");
  app.add_option("--settle", given.settle,
                 "How long nothing new ends a download whose files have all ended (default " +
                     std::to_string(kDefaultSettle.count()) + "s)")
      ->type_name("DURATION");
}

}  // namespace

void declareOptions(CLI::App& app, Options& options, GivenOptions& given) {
  app.set_version_flag("--version", std::string(kToolName) + " " + kels_build::kVersionText);
  declareInputs(app, options, given);
  declareLines(app, given);
  declareOutputs(app, options, given);
  declareSummaryOptions(app, options, given);
  declareVisitOptions(app, options);
  declareLiveEndOptions(app, options, given);
  // Not in --help: the shell's completion asks for the words an option takes.
  app.add_option("--values-of", given.valuesOf, "")->group("");
}

}  // namespace bootrom_classify
