"""Ctrl-C during a call: a real SIGINT sent to a real interpreter running a call that
would not end on its own (a FIFO without a writer or with one that never stops, a
terabyte of sparse file) ends the call with KeyboardInterrupt, and the next call is
whole."""

import json
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

from conftest import SAMPLE, run_tool

CHILD = r"""
import sys
import bootrom
function, path, sample = sys.argv[1:4]
print("calling", flush=True)
try:
    result = getattr(bootrom, function)(path)
except KeyboardInterrupt:
    print("interrupted", flush=True)
else:
    print("ended", flush=True)
    sys.exit(1)
report = bootrom.report(sample)     # the stop is not left standing
print(report.verdict, report.exit_status, flush=True)
"""


def endless_writer(fifo):
    """A writer that opens the FIFO and writes a console for ever."""
    lines = SAMPLE.read_bytes()

    def write():
        try:
            with open(fifo, "wb") as out:
                while True:
                    out.write(lines)
        except (BrokenPipeError, OSError):
            pass

    threading.Thread(target=write, daemon=True).start()


HELD_OPEN = []  # the silent writers' ends, open until the tests end


def silent_writer(fifo):
    """A writer that opens the FIFO and writes nothing."""
    threading.Thread(target=lambda: HELD_OPEN.append(open(fifo, "wb")), daemon=True).start()


def no_writer(fifo):
    pass


@pytest.mark.parametrize("function", ["classify_file", "report", "summary"])
@pytest.mark.parametrize("writer", [no_writer, silent_writer, endless_writer])
def test_ctrl_c_ends_a_call_on_a_fifo(tmp_path, function, writer):
    fifo = tmp_path / "console.fifo"
    os.mkfifo(fifo)
    writer(fifo)
    interrupt_call(function, fifo)


@pytest.mark.parametrize("function", ["classify_file", "report"])
def test_ctrl_c_ends_a_call_on_a_huge_file(tmp_path, function):
    huge = tmp_path / "huge.log"
    with open(huge, "wb") as out:
        out.write(SAMPLE.read_bytes())
        out.truncate(1 << 40)  # a terabyte, sparse: minutes of reading
    interrupt_call(function, huge)


def interrupt_call(function, path):
    child = subprocess.Popen([sys.executable, "-c", CHILD, function, str(path), str(SAMPLE)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "calling\n"
        time.sleep(0.5)  # well inside the call
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
        child.wait()
    tool = run_tool("--report", "json", SAMPLE)
    expected = json.loads(tool.stdout)
    assert out == f"interrupted\n{expected['verdict']} {tool.returncode}\n", err
    assert child.returncode == 0, err


THREADS_CHILD = r"""
import sys, threading
import bootrom
main_path, other_path = sys.argv[1:3]
other = []

def report_elsewhere():
    try:
        other.append(bootrom.report(other_path))
    except KeyboardInterrupt:
        other.append("interrupted")

thread = threading.Thread(target=report_elsewhere)
thread.start()
print("calling", flush=True)
try:
    bootrom.classify_file(main_path)
except KeyboardInterrupt:
    thread.join()
    print("interrupted", other, flush=True)
"""


def test_ctrl_c_ends_calls_in_other_threads_without_a_result_of_part(tmp_path):
    # A report of the part read so far would be a verdict on a capture that was not read.
    fifos = [tmp_path / "main.fifo", tmp_path / "other.fifo"]
    for fifo in fifos:
        os.mkfifo(fifo)
        endless_writer(fifo)
    child = subprocess.Popen([sys.executable, "-c", THREADS_CHILD, *map(str, fifos)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "calling\n"
        deadline = time.monotonic() + 30
        while not set(map(str, fifos)) <= opened_by(child.pid):  # both calls reading
            assert time.monotonic() < deadline
            time.sleep(0.05)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
        child.wait()
    assert out == "interrupted ['interrupted']\n", err


def opened_by(pid):
    """The paths that process `pid` holds open."""
    paths = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            paths.add(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return paths
