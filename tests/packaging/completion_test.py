#!/usr/bin/python3
"""The bash completion of both tools, driven as bash drives it: COMP_WORDS and COMP_CWORD
set for a partial command line, the completion function called, COMPREPLY read back.

    completion_test.py COMPLETION_SCRIPT BOOTROM_CLASSIFY WEX2_HOST EXAMPLES_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = BOOTROM = WEX2 = EXAMPLES = None

DRIVER = r"""
source "$KELS_SCRIPT" || exit 9
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
spec=$(complete -p "${1##*/}")
function=${spec#*-F }
function=${function%% *}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


class Completion(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.cwd = self.tmp.name
        open(os.path.join(self.cwd, "capture.log"), "w").close()
        os.mkdir(os.path.join(self.cwd, "cap-folder"))

    def tearDown(self):
        self.tmp.cleanup()

    def complete(self, *words):
        run = subprocess.run(["bash", "--norc", "-c", DRIVER, "bash", *words], cwd=self.cwd,
                             env={"KELS_SCRIPT": SCRIPT, "PATH": "/usr/bin:/bin"},
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return sorted(line for line in run.stdout.splitlines() if line)

    def test_partial_words(self):
        cases = [
            ((BOOTROM, "--rep"), ["--report"]),
            ((BOOTROM, "--colo"), ["--color", "--colour"]),
            ((BOOTROM, "--save"), ["--save", "--save-append", "--save-stamps"]),
            ((BOOTROM, "--report", ""),
             ["cap-folder", "capture.log", "html", "json", "junit", "text"]),
            ((BOOTROM, "--report", "j"), ["json", "junit"]),
            ((BOOTROM, "--summary", "h"), ["html"]),
            ((BOOTROM, "--summary", "j"), ["json"]),
            ((BOOTROM, "--lines", "e"), ["exact"]),
            ((BOOTROM, "--lines", "=", "c"), ["console"]),
            ((BOOTROM, "--format", ""), ["jsonl", "text"]),
            ((BOOTROM, "--color", "a"), ["always", "auto"]),
            ((BOOTROM, "--jobs", ""), []),
            ((BOOTROM, "--prefix", ""), ["none"]),
            ((BOOTROM, "--baud", "11"), ["115200"]),
            ((BOOTROM, "--table", "files"), ["files", "files-by-day"]),
            ((BOOTROM, "ca"), ["cap-folder", "capture.log"]),
            ((BOOTROM, "-r", "ca"), ["cap-folder"]),
            ((BOOTROM, "-o", "capt"), ["capture.log"]),
            ((WEX2, "--sc"), ["--scenario"]),
            ((WEX2, "--ver"), ["--verbose", "--version"]),
            ((WEX2, "--scenario", ""), ["-", "cap-folder", "capture.log"]),
            ((WEX2, "--timeout", ""), []),
            ((WEX2, "capt"), ["capture.log"]),
        ]
        for words, expected in cases:
            with self.subTest(words=" ".join(os.path.basename(w) for w in words)):
                self.assertEqual(self.complete(*words), expected)

    def test_serial_completes_the_listed_ports(self):
        # A bootrom-classify that lists ports of its own, the rest passed to the real one.
        fake = os.path.join(self.cwd, "bin", "bootrom-classify")
        os.mkdir(os.path.dirname(fake))
        with open(fake, "w") as f:
            f.write('#!/bin/sh\n[ "$1" = --list-ports ] || exec "%s" "$@"\n'
                    "echo '/dev/ttyS0: driver serial'\n"
                    "echo '/dev/ttyUSB0: driver ftdi_sio, usb 0403:6001, serial \"A5\", by-id "
                    "/dev/serial/by-id/usb-FTDI_A5-if00-port0'\n" % BOOTROM)
        os.chmod(fake, 0o755)
        self.assertEqual(self.complete(fake, "--serial", "/dev/tty"), ["/dev/ttyS0", "/dev/ttyUSB0"])
        self.assertEqual(self.complete(fake, "--serial", "/dev/serial/"),
                         ["/dev/serial/by-id/usb-FTDI_A5-if00-port0"])

    def test_the_words_are_the_programs_own(self):
        # A bootrom-classify whose --report takes a word the script has never seen.
        fake = os.path.join(self.cwd, "bin", "bootrom-classify")
        os.makedirs(os.path.dirname(fake))
        with open(fake, "w") as f:
            f.write('#!/bin/sh\n[ "$1 $2" = "--values-of report" ] || exec "%s" "$@"\n'
                    "echo text; echo sheet\n" % BOOTROM)
        os.chmod(fake, 0o755)
        self.assertEqual(self.complete(fake, "--report", "s"), ["sheet"])

    def test_the_values_it_offers_are_taken_by_the_tool(self):
        sample = os.path.join(EXAMPLES, "console-firmware-download.log")
        for option in ["--report", "--summary", "--format", "--lines", "--color", "--prefix"]:
            for value in self.complete(BOOTROM, option, ""):
                if value in ("cap-folder", "capture.log"):
                    continue
                with self.subTest(option=option, value=value):
                    # CSV is one table of the summary.
                    table = ["--table", "files"] if value == "csv" else []
                    run = subprocess.run([BOOTROM, f"{option}={value}", *table, sample],
                                         capture_output=True, timeout=60)
                    self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    SCRIPT, BOOTROM, WEX2, EXAMPLES = map(os.path.abspath, sys.argv[1:5])
    unittest.main(argv=sys.argv[:1], verbosity=1)
