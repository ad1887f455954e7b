"""report() in bounded memory: a record-dense capture whose report's JSON is several
times larger than the address space the interpreter is given (the document as Python
objects would be larger still) is reported under that limit, every session read."""

import collections
import errno
import os
import re
import subprocess
import sys

import pytest

from conftest import run_tool

LIMIT_MB = 300  # the interpreter, the tool's run at two jobs and the report's head

CHILD = r"""
import collections, resource, sys
import bootrom
limit = int(sys.argv[2]) << 20
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
report = bootrom.report(sys.argv[1], jobs=2)
verdicts = collections.Counter(session["verdict"] for session in report["sessions"])
print(report.exit_status, report["summary"], dict(sorted(verdicts.items())))
"""


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer's shadow memory alone is past any such limit")
def test_a_report_larger_than_memory_is_read_within_it(corpus):
    capture = corpus("field", 1000000, 3)  # 29 MB, some 180 MB of report JSON
    tool = run_tool("--jobs", "2", "--report", "json", capture)
    assert len(tool.stdout) > 2 * (LIMIT_MB << 20) / 4, "the report's text alone is near the limit"
    summary = re.search(rb'^  "summary": "(.*)",$', tool.stdout, re.M)[1].decode()
    counts = collections.Counter(  # each session's verdict, at its indent in the tool's JSON
        v.decode() for v in re.findall(rb'^      "verdict": "(\w+)",$', tool.stdout, re.M))
    assert len(counts) == 3
    done = subprocess.run([sys.executable, "-c", CHILD, str(capture), str(LIMIT_MB)],
                          capture_output=True, text=True, check=False,
                          env={**os.environ, "MALLOC_ARENA_MAX": "1"})
    assert done.returncode == 0, done.stderr
    assert done.stdout == f"{tool.returncode} {summary} {dict(sorted(counts.items()))}\n"


FULL_DISK_CHILD = r"""
import resource, signal, sys
import bootrom
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails, as on a full disk
resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
try:
    bootrom.report(sys.argv[1])
except OSError as error:
    print(type(error).__name__, error.errno, flush=True)
"""


def test_a_report_whose_file_cannot_be_written_whole_is_an_error(corpus, tmp_path):
    capture = corpus("field", 100000, 3)  # some 18 MB of report JSON
    done = subprocess.run([sys.executable, "-c", FULL_DISK_CHILD, str(capture)],
                          capture_output=True, text=True, check=False,
                          env={**os.environ, "TMPDIR": str(tmp_path)})
    assert done.stdout == f"OSError {errno.EFBIG}\n", done.stderr  # not a report cut short
    assert list(tmp_path.iterdir()) == []  # nothing left behind
