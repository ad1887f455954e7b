/*
 * Builds the prose that follows the option list in --help. Two constants hold hand-written text,
 * one for the tool in general and one for the report, and helpFooter() joins them with the exit
 * statuses taken from reportExitHelp(), so the wording of that list is kept in one place. Nothing
 * here is computed from the options or their defaults, so a change in the tool's behaviour reaches
 * this text only when someone edits it.
 */
#include "help_text.h"

#include <cstring>

#include "report_exit.h"

namespace bootrom_classify {

namespace {

// The adjacent pieces form one literal, and each line break shown is a \n written here: leaving
// one out runs two lines together. The last piece has none, because helpFooter() adds the line end
// and the blank line. Backslashes meant for the reader are doubled, so \\xHH in the source prints
// as \xHH, where a single backslash would start a hex escape. The 1 MiB under Memory is typed out,
// while the help of --jobs computes its batch size from BatchReader::kBatchBytes, so changing that
// constant leaves this figure as it was.
constexpr const char* kFooter =
    "Classifies the lines of boot-ROM console captures: every line is matched as a whole\n"
    "against each boot-ROM message pattern, and each match is written as one record with\n"
    "its line number, its type, its captured texts and, where the second text reports it,\n"
    "the outcome (ok, failed, or both). A line that several patterns match gives several\n"
    "records; a line that none matches gives none.\n"
    "\n"
    "Inputs: with no FILE, or where FILE is -, standard input is read (named \"(standard\n"
    "input)\"). A gzip-compressed input (known by its content, not its name) is read as if\n"
    "uncompressed. -r DIR adds every regular file below DIR, in name order. --follow reads\n"
    "one FILE on as another program writes it, like tail -F: a file not there yet is waited\n"
    "for, a truncated or replaced file is read again from its start, each with a note on\n"
    "standard error. --serial reads a serial port in raw mode, 8N1, no flow control\n"
    "(Linux: /dev/ttyUSB0; Windows: COM3).\n"
    "Which port: --list-ports writes one line per serial port, the name to give --serial\n"
    "and what is known of it (driver, USB vendor:product, maker, product, serial number;\n"
    "Linux: the stable /dev/serial/by-id/... name, which --serial also takes; Windows: the\n"
    "friendly name), as JSON Lines with --format jsonl; exit 0 with ports, 1 with none.\n"
    "From a pipe, FIFO, terminal, socket, serial port or followed file each record is\n"
    "written as soon as its line has arrived. Ctrl-C (SIGINT) or SIGTERM ends the run as\n"
    "the end of the input would: every line read is classified and written.\n"
    "\n"
    "Lines: --lines console (the default) ends a line at LF, CRLF or a bare CR, so each\n"
    "step of a progress line redrawn with carriage returns is a line of its own; records\n"
    "carry the number of the physical (LF-ended) line. --lines exact splits at LF only and\n"
    "keeps a CR in the line, as Bootrom::parse does, so the records equal parse's.\n"
    "Console mode also reads each input as the terminal showed it: an input that starts\n"
    "with a byte-order mark is UTF-16LE, UTF-16BE (read as UTF-8) or UTF-8 (the mark is\n"
    "dropped), and a broken UTF-16 sequence is reported with its byte position; terminal\n"
    "escape sequences (colours, cursor moves, window titles) are removed, and a backspace\n"
    "erases the character before it. An ESC that starts no sequence stays. --lines exact\n"
    "does none of this.\n"
    "\n"
    "Time stamps: in console mode a line that begins with a built-in form loses it, wherever\n"
    "it stands (ISO 8601 \"2026-12-22T10:00:01.123Z\" or \"2026-12-22 10:00:01,123\",\n"
    "syslog \"Dec 22 10:00:01\", \"10:00:01.123\", kernel \"[   12.345678]\" and\n"
    "\"[12.345678 0.000100]\", \"[Tue Dec 22 10:00:01.123 2026]\"; fractions and brackets\n"
    "optional); the time is written with the record. No pattern matches a line that begins\n"
    "with a form, so no record is lost. --prefix REGEX gives another form (matched at the start\n"
    "of the line; its group named time, else the whole match, is the time; the match is\n"
    "removed); --prefix none turns this off. A line without the prefix stays as it is.\n"
    "\n"
    "Output:\n"
    "  text   one line a record: [FILE:]LINE: [TIME ]TYPE \"SUBMATCH\"... [ok|failed|ok,failed]\n"
    "         (FILE: only with several inputs). In the quoted texts \\\" \\\\ \\r \\t stand\n"
    "         for themselves and \\xHH for any other control byte or byte outside ASCII.\n"
    "         --color auto (the default) colours the type and the outcome when standard\n"
    "         output is a terminal and NO_COLOR is not set; always, never: as they say.\n"
    "  jsonl  one JSON object a record with the keys \"line\", \"type\", \"submatches\",\n"
    "         \"succeeded\", \"failed\", \"time\" where the line had a time stamp, and \"file\"\n"
    "         with several inputs. Valid UTF-8 is written as it is; each byte that is not\n"
    "         part of valid UTF-8 becomes U+FFFD.\n"
    "  --count (-c) writes, for each input, the number of records of each type, of records\n"
    "  in all and of lines read (a last line without a line feed counts); with several\n"
    "  inputs one block per input (\"==> FILE <==\") and a block \"=== total ===\" (in jsonl\n"
    "  an object with \"total\": true).\n"
    "\n"
    "Memory: each of up to N jobs holds 1 MiB plus one line (at most --max-line) and its\n"
    "records: about 6 times the longest line in text, 10 in jsonl, 1.2 with --count. A\n"
    "line longer than --max-line is reported with its number and skipped; the rest is\n"
    "still classified.\n"
    "\n"
    "--trace turns on the logging library's trace level 2 and classifies each input as\n"
    "one message, so that the classifier's trace records appear (on standard error, or\n"
    "where MAV_LOG says). Each input is then held whole in memory, in one thread.\n"
    "\n"
    "An input that gives no record but has lines with boot-ROM text (DLM, EXT, ECODE,)\n"
    "after something else at their start gets a hint on standard error: a --prefix to try.\n"
    "\n"
    "Exit status: 0 when at least one record was found (with --count: counted), 1 when\n"
    "none was, 2 for trouble: a usage error, an input that cannot be opened or read (a\n"
    "damaged gzip file, a serial port that went away; the other inputs are still\n"
    "classified), output that cannot be written (the run stops at once), a line longer than\n"
    "--max-line, no memory, or a line on which the regular-expression library gave up (its\n"
    "complexity limits; reported with its number, the other lines still classified).";

// Has to end with the colon and a line feed, since helpFooter() puts the list of statuses directly
// after it; text added below the last piece would come between the heading and its list. The
// statuses named here hold for runs with --report, and those at the end of kFooter for runs that
// write records, so both stay in the help. The forms text, json and html are spelled out by hand,
// so a new form needs adding here too.
constexpr const char* kReportHelp =
    "Report: --report [text|json|html] writes, in place of the records, what happened in\n"
    "the firmware downloads of the inputs: per download session the files written, their\n"
    "attempts and outcomes, the error codes, reboots and deep sleep, and a verdict. The\n"
    "word after --report is taken as its form when it is text, json or html (else the form\n"
    "is text and the word is a FILE). text has colours as --color says (auto: on a terminal);\n"
    "json is one document for scripts; html one self-contained page. -o FILE writes the\n"
    "report to FILE (and says so on standard error). While an input is live (pipe, FIFO,\n"
    "terminal, serial port, --follow) and standard output is a terminal, a live view with a\n"
    "progress bar per file is redrawn as records arrive; when the input ends, or on Ctrl-C\n"
    "or SIGTERM, it is cleared and the final report written.\n"
    "\n"
    "With --report the exit status is the report's (2, trouble, before the others):\n";

}  // namespace

// The std::string made first is what lets the pieces be joined with +, since two plain character
// pointers cannot be added. The strchr call finds the first line feed in the list, and the + 1
// steps past it, so a text of "Heading\n  0  ...\n" contributes only "  0  ...\n" and the heading
// is not printed under kReportHelp's own. This relies on reportExitHelp() holding at least one
// line feed: without it strchr returns null and there is no valid pointer to append from.
std::string helpFooter() {
  // The report's list of exit statuses after its heading line.
  return std::string(kFooter) + "\n\n" + kReportHelp + (std::strchr(reportExitHelp(), '\n') + 1);
}

}  // namespace bootrom_classify
