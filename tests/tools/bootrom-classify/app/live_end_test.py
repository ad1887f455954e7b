#!/usr/bin/env python3
"""bootrom-classify --serial PORT --report with --until-verdict and --timeout, as a lab's
CI meets it: the port is one end of a socat pseudo-terminal pair, the board writes the
other end and keeps it open, so that only the tool's own rule can end the run.

    live_end_test.py BOOTROM_CLASSIFY CAPTURE

- A download that succeeds (its deep-sleep line): the run ends at once, exit 0, while the
  board's end is still open and silent.
- One that fails with no deep-sleep line: ended by --settle with nothing new, exit 3.
- One that never ends: --timeout ends it, exit 4, the report cut short in JSON, text, the
  message and the -o note; a download over before the timeout keeps its verdict.
- A port that goes away mid-download and comes back (--reconnect): the run waits through
  the gap and ends with the whole download's verdict.
- The live view on a terminal: the message of the timeout above the final report.
- Usage errors: a plain file, standard input from a file, a bad DURATION, no --report.
Each run is synchronised on the tool's exit and output; the board's end stays open.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import pty_pair
from pty_pair import Port, fail, start


def capture_lines(capture):
    with open(capture, "rb") as f:
        return f.read().splitlines(keepends=True)


def until(lines, text):
    """The lines up to and with the first that holds `text`."""
    for i, line in enumerate(lines):
        if text in line:
            return b"".join(lines[:i + 1])
    fail(f"the capture has no {text!r}")


def run_on_port(tool, folder, args, feed, output=None):
    """The tool on a fresh port fed `feed` (the board's end left open); its exit status,
    standard output and standard error once it has ended of its own accord."""
    port = Port(folder)
    try:
        process = start([tool, "--serial", port.port, *args], stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
        port.wait_for_tool()
        port.write(feed)
        try:
            out, err = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            fail(f"{args}: the run did not end on its own")
        if port.socat.poll() is not None:
            fail(f"{args}: the board's end closed before the run ended")
        return process.returncode, out.decode(), err.decode()
    finally:
        port.close()


def download_that_succeeds(tool, lines, folder):
    # Up to its deep-sleep line: over at once, however long the settle time.
    feed = until(lines, b"DEEPSLEEP OUT")
    status, out, err = run_on_port(
        tool, folder, ["--report", "json", "--until-verdict", "--settle", "1h"], feed)
    report = json.loads(out)
    if status != 0 or report["verdict"] != "succeeded" or report["exit_status"] != 0:
        fail(f"success: exit {status}, verdict {report['verdict']}", err)
    if "time_limit" in report or "complete" in report:
        fail("success: the report says it was cut short", out)
    files = [f["path"] for f in report["sessions"][0]["files"]]
    if "fonts.pkg" not in files:
        fail("success: the run ended before the last file", out)


def download_that_fails(tool, lines, folder):
    # The retry of ui.bin never comes: its failure, then nothing.
    feed = until(lines, b"NG!")
    status, out, err = run_on_port(
        tool, folder, ["--report", "json", "--until-verdict", "--settle", "300ms"], feed)
    report = json.loads(out)
    if status != 3 or report["verdict"] != "failed" or "time_limit" in report:
        fail(f"failure: exit {status}, verdict {report['verdict']}", out + err)
    # A retry that comes within the settle time goes on in the same download.
    feed = until(lines, b"[ui.bin] OK")
    status, out, err = run_on_port(
        tool, folder, ["--report", "json", "--until-verdict", "--settle", "300ms"],
        feed + b"DLM,DEEPSLEEP IN\n")
    report = json.loads(out)
    ui = [f for f in report["sessions"][0]["files"] if f["path"].endswith("ui.bin")]
    if status != 0 or len(ui) != 1 or ui[0]["retried"] != 1:
        fail(f"retry: exit {status}", out + err)


def download_that_never_ends(tool, lines, folder):
    # main.bin at 35%, and nothing more.
    feed = until(lines, b"[main.bin] 35%")
    for args in (["--timeout", "700ms"], ["--until-verdict", "--timeout", "700ms"]):
        status, out, err = run_on_port(tool, folder, ["--report", "json", *args], feed)
        report = json.loads(out)
        if status != 4 or report["exit_status"] != 4:
            fail(f"{args}: exit {status}, expected 4", out + err)
        if report.get("time_limit") != {"limit": "700ms", "verdict_reached": False} \
                or report.get("complete") is not False:
            fail(f"{args}: the JSON does not say it was cut short", out)
        if report["sessions"][0]["verdict"] != "incomplete":
            fail(f"{args}: the session cut by the timeout is not incomplete", out)
        if "--timeout of 700ms, before the download had its verdict" not in err:
            fail(f"{args}: no message of the timeout", err)
    # Files all ok so far, but not over: the timeout does not make it a success.
    feed = until(lines, b"[main.bin] Upgrading complete")
    status, out, err = run_on_port(tool, folder, ["--report", "--timeout", "500ms"], feed)
    if status != 4 or "This report is cut short: the run ended at its --timeout of 500ms" \
            not in out or "succeeded" in out.lower():
        fail(f"text: exit {status}", out + err)
    # Over before the time limit: the report's verdict, the end by the timeout told.
    page = os.path.join(folder, "report.html")
    status, out, err = run_on_port(tool, folder, ["--report", "html", "-o", page,
                                                  "--timeout", "500ms"],
                                   until(lines, b"DEEPSLEEP OUT"))
    with open(page) as f:
        html = f.read()
    if status != 0 or "verdict: succeeded (ended by --timeout 500ms)" not in err \
            or 'id="time-limit"' not in html:
        fail(f"over before the timeout: exit {status}", err)


def port_that_comes_back(tool, lines, folder):
    head = until(lines, b"[main.bin] 35%")
    rest = b"".join(lines)[len(head):]
    rest = until(rest.splitlines(keepends=True), b"DEEPSLEEP OUT")
    port = Port(folder)
    process = start([tool, "--serial", port.port, "--reconnect", "--report", "json",
                     "--until-verdict", "--settle", "300ms"],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        port.wait_for_tool()
        port.write(head)
        time.sleep(0.3)  # more than the settle time: a file still running keeps it open
        port.go_away()
        if process.poll() is not None:
            fail("reconnect: the run ended with the port gone mid-download")
        port = Port(folder)
        port.write(rest)
        out, err = process.communicate(timeout=30)
        if port.socat.poll() is not None:
            fail("reconnect: the board's end closed before the run ended")
    finally:
        port.close()
    report = json.loads(out)
    sessions = report["sessions"]
    gone = [e for e in sessions[0]["events"] if e["kind"] == "port_gone"]
    if process.returncode != 0 or len(sessions) != 1 or len(gone) != 1 \
            or sessions[0]["verdict"] != "succeeded":
        fail(f"reconnect: exit {process.returncode}", out + err.decode())


def live_view_cut_short(tool, lines, folder):
    """On a terminal: the frame while the download runs, then the message of the timeout
    above the final report, which says it is cut short."""
    port = Port(folder)
    try:
        view = pty_pair.Screen(100, 40, [tool, "--serial", port.port, "--report",
                                         "--until-verdict", "--timeout", "3s"])
        view.wait_for("the live view", lambda rows: any("Waiting for" in r for r in rows))
        port.write(until(lines, b"[main.bin] 35%"))
        view.wait_for("the frame with main.bin", lambda rows: any("main.bin" in r for r in rows))
        view.wait_for("the end of the run", lambda rows: view.process.poll() is not None)
        view.pump(0.2)
        rows = view.rows()
        text = "\n".join(rows)
        message = next((i for i, r in enumerate(rows) if "bootrom-classify: the run ended at its"
                        " --timeout of 3s" in r), None)
        cut = next((i for i, r in enumerate(rows) if r.startswith("This report is cut short")),
                   None)
        if view.process.returncode != 4 or message is None or cut is None or message > cut:
            fail(f"live view: exit {view.process.returncode}, no timeout above the report", text)
    finally:
        port.close()


def usage_errors(tool, capture, folder):
    fifo = os.path.join(folder, "fifo")
    os.mkfifo(fifo)
    cases = [
        ([capture, "--report", "--until-verdict"], None, "is a plain file"),
        (["--report", "--timeout", "5s"], capture, "standard input is a plain file"),
        (["--report", "--timeout", "5", fifo], None, "'5' is not a duration"),
        (["--report", "--timeout", "0s", fifo], None, "'0s' is not a duration"),
        (["--report", "--timeout", "90 s", fifo], None, "is not a duration"),
        (["--until-verdict", fifo], None, "give --report too"),
        (["--report", "--settle", "1s", fifo], None, "give --until-verdict or --timeout"),
        (["--report", "--until-verdict", fifo, fifo], None, "one FILE at most"),
    ]
    for args, stdin_file, words in cases:
        stdin = open(stdin_file, "rb") if stdin_file else subprocess.DEVNULL
        try:
            run = subprocess.run([tool, *args], stdin=stdin, capture_output=True, text=True,
                                 timeout=20)
        finally:
            if stdin_file:
                stdin.close()
        if run.returncode != 2 or words not in run.stderr or run.stdout:
            fail(f"{args}: exit {run.returncode}, expected 2 with {words!r}", run.stderr)
    # A FIFO whose writer never comes: the timeout ends the wait in its open.
    run = subprocess.run([tool, "--report", "json", "--timeout", "300ms", fifo],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    if run.returncode != 4 or json.loads(run.stdout).get("complete") is not False:
        fail(f"FIFO with no writer: exit {run.returncode}", run.stdout + run.stderr)


def main():
    tool, capture = sys.argv[1], sys.argv[2]
    lines = capture_lines(capture)
    tests = [
        lambda folder: usage_errors(tool, capture, folder),
        lambda folder: download_that_succeeds(tool, lines, folder),
        lambda folder: download_that_fails(tool, lines, folder),
        lambda folder: download_that_never_ends(tool, lines, folder),
        lambda folder: port_that_comes_back(tool, lines, folder),
        lambda folder: live_view_cut_short(tool, lines, folder),
    ]
    for number, test in enumerate(tests, 1):
        with tempfile.TemporaryDirectory(prefix="bootrom-live-end-") as folder:
            test(folder)
        print("ok", number, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
