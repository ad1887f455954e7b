#!/usr/bin/env python3
"""No output takes an input's place, with the Windows build under Wine as a user starts it
from a shell: a standard input redirected from the -o or --save file (a handle Wine makes
from a Unix descriptor), a port named two ways, -o over an existing report and -o NUL.

    wine_identity_test.py bootrom-classify.exe capture.log

Each case prints its name and what went wrong; the exit status is the number of failed
cases.
"""
import os
import shutil
import subprocess
import sys

from identity_cases import check, content, run_bounded, run_cases

TOOL, CAPTURE = sys.argv[1:3]
TIMEOUT = 120


def run(args, folder, stdin=subprocess.DEVNULL):
    return run_bounded(["wine", TOOL] + args, TIMEOUT, stdin, folder)


def test_output_that_is_standard_input(folder):
    shutil.copy(CAPTURE, os.path.join(folder, "cap.log"))
    kept = content(CAPTURE)
    for args, told in ((["--report", "-o", "cap.log"], b"is an input"),
                       (["--save-append", "--save", "cap.log", "--count"], b"(standard input)")):
        print("  %s < cap.log" % " ".join(args))
        with open(os.path.join(folder, "cap.log"), "rb") as stdin:
            status, err = run(args, folder, stdin)
        check(status == 2, "refused with exit 2, not %s" % status)
        check(told in err, "the clash told: %r" % err)
        check(os.path.getsize(os.path.join(folder, "cap.log")) == len(kept)
              and content(os.path.join(folder, "cap.log")) == kept, "the capture unchanged")


def test_save_file_that_is_also_the_report_file(folder):
    """--save X -o X, X not there yet: refused, and the X that --save made removed."""
    shutil.copy(CAPTURE, os.path.join(folder, "cap.log"))
    with open(os.path.join(folder, "cap.log"), "rb") as stdin:
        status, err = run(["--save", "x.log", "--report", "-o", "x.log"], folder, stdin)
    check(status == 2, "refused with exit 2, not %s" % status)
    check(b"is what the run reads or writes its report to ('x.log')" in err,
          "the clash told: %r" % err)
    check(sorted(os.listdir(folder)) == ["cap.log"], "x.log removed: %s" % os.listdir(folder))


def test_port_named_two_ways(folder):
    """Refused by the names alone, before the port is opened (COM9 is no port here)."""
    status, err = run(["--serial", "COM9", "--save-append", "--save", "\\\\.\\com9"], folder)
    check(status == 2, "refused with exit 2, not %s" % status)
    check(b"is what the run reads" in err, "the clash told: %r" % err)


def test_report_replaced_whole(folder):
    shutil.copy(CAPTURE, os.path.join(folder, "cap.log"))
    report = os.path.join(folder, "report.html")
    with open(report, "wb") as f:
        f.write(b"yesterday's report\n")
    status, err = run(["--report", "html", "-o", "report.html", "cap.log"], folder)
    check(status == 0, "exit %s %r" % (status, err))
    check(content(report).startswith(b"<!DOCTYPE html"), "the report replaced")
    check(sorted(os.listdir(folder)) == ["cap.log", "report.html"],
          "nothing left beside it: %s" % os.listdir(folder))
    status, err = run(["--report", "-o", "NUL", "cap.log"], folder)
    check(status == 0 and b"written to NUL" in err, "-o NUL: exit %s %r" % (status, err))
    check(sorted(os.listdir(folder)) == ["cap.log", "report.html"],
          "nothing made for NUL: %s" % os.listdir(folder))


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
