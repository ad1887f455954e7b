#!/usr/bin/env python3
"""No output takes an input's place, with the Windows build under Wine as a user starts it
from a shell: a standard input redirected from the -o or --save file (a handle Wine makes
from a Unix descriptor), a port named two ways, -o over an existing report and -o NUL.

    wine_identity_test.py bootrom-classify.exe capture.log

Each case prints its name and what went wrong; the exit status is the number of failed
cases.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

TOOL, CAPTURE = sys.argv[1:3]
TIMEOUT = 120
# A tool that read its own output back would fill the disk: no file of a run grows past this.
MAX_FILE_BYTES = 16 << 20

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("  FAILED: " + what)


def bounded_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (MAX_FILE_BYTES, MAX_FILE_BYTES))


def run(args, folder, stdin=subprocess.DEVNULL):
    try:
        done = subprocess.run(["wine", TOOL] + args, cwd=folder, stdin=stdin,
                              capture_output=True, timeout=TIMEOUT, preexec_fn=bounded_files)
    except subprocess.TimeoutExpired:
        check(False, "%s hung" % args)
        return None, b""
    return done.returncode, done.stderr


def content(path):
    with open(path, "rb") as f:
        return f.read()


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


def main():
    for name, test in [(n, t) for n, t in globals().items() if n.startswith("test_")]:
        print(name)
        folder = tempfile.mkdtemp(prefix="bootrom-wine-identity-")
        try:
            test(folder)
        except Exception as e:  # a broken case fails, the others still run
            check(False, "%s: %r" % (name, e))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("%d failed" % len(failures))
    return len(failures)


if __name__ == "__main__":
    sys.exit(main())
