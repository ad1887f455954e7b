#!/usr/bin/env python3
"""bootrom-classify --serial PORT --reconnect across power cycles, as a user meets it: the
port is a pseudo-terminal that socat links to a name, and the "power cycle" ends that
socat (the name goes away) and starts a new one on the same name after a pause.

    reconnect_test.py BOOTROM_CLASSIFY CAPTURE

- JSON report: half of the download, cut inside a line, then the port gone for a while,
  then the rest; then the port gone again and Ctrl-C (SIGINT) while it is waited for. One
  session with the verdict of the whole download (the retry whose line was cut counted),
  both gaps in the JSON with their durations, the second one not back, the notes on
  standard error with the line the next byte has, the exit status as for an end.
- Without --reconnect: exit 2 when the port goes away, what came before in the report.
- The live view on a pseudo-terminal (pyte reads the screen): the notes stand above the
  frame, which is drawn again below them and says that it waits for the port, and above
  the final report.
- Usage errors: --reconnect without --serial, and with --trace.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

import pty_pair
from pty_pair import fail, start, wait_until

COLUMNS, ROWS = 100, 40
PAUSE = 1.0  # seconds the port stays away


class Port(pty_pair.Port):
    """The pair; each write waits for its bytes to pass socat."""

    def write(self, data):
        super().write(data)
        time.sleep(0.5)  # for the bytes to pass socat before it may be ended


def read_lines(path):
    with open(path) as f:
        return f.read()


def split_capture(capture):
    """The download up to the middle of its 17th line (the retry of ui.bin's upload), and
    the rest."""
    with open(capture, "rb") as f:
        data = f.read()
    lines = data.splitlines(keepends=True)
    head = b"".join(lines[:16]) + lines[16][:12]
    return head, data[len(head):], len(lines)


def json_report_across_two_gaps(tool, capture, folder):
    head, rest, count = split_capture(capture)
    errors = os.path.join(folder, "errors")
    port = Port(folder)
    with open(errors, "w") as err, open(os.path.join(folder, "report.json"), "w") as out:
        process = start([tool, "--serial", port.port, "--reconnect", "--report", "json"],
                        stdout=out, stderr=err)
    name = f"port '{port.port}'"
    wait_until("the tool to set the port up",
               lambda: not termios.tcgetattr(port.writer)[3] & termios.ICANON)
    port.write(head)
    port.go_away()
    wait_until("the first note", lambda: "went away" in read_lines(errors))
    time.sleep(PAUSE)
    port = Port(folder)
    wait_until("the note of the port's return", lambda: "is back" in read_lines(errors))
    port.write(rest)
    port.go_away()
    wait_until("the second note", lambda: read_lines(errors).count("went away") == 2)
    process.send_signal(signal.SIGINT)
    status = process.wait(timeout=20)
    notes = read_lines(errors)
    with open(os.path.join(folder, "report.json")) as f:
        report = json.load(f)
    if status != 0:
        fail(f"exit status {status}, expected 0 (the download succeeded)", notes)
    expected_notes = [
        f"bootrom-classify: {name} went away at line 17, waiting for it (looking every 200 ms)",
        f"bootrom-classify: {name} went away at line {count + 1}, waiting for it",
    ]
    for note in expected_notes:
        if note not in notes:
            fail("no note " + repr(note), notes)
    if "is back after" not in notes or ", reading on at line 17" not in notes:
        fail("no note of the port's return", notes)
    if "was not back after" not in notes:
        fail("no note of the wait stopped", notes)
    sessions = report["sessions"]
    if len(sessions) != 1 or sessions[0]["verdict"] != "succeeded":
        fail("not one succeeded session", json.dumps(sessions, indent=1))
    session = sessions[0]
    ui = [f for f in session["files"] if f["path"] == "/fw/engine/panel/ui.bin"]
    if len(ui) != 1 or ui[0]["retried"] != 1 or ui[0]["outcome"] != "ok":
        fail("the retry whose line was cut by the gap is not counted", json.dumps(ui, indent=1))
    gaps = [e for e in session["events"] if e["kind"] == "port_gone"]
    if [(g["line"], g["came_back"]) for g in gaps] != [(17, True), (count + 1, False)]:
        fail("the gaps are not in the session's events", json.dumps(session["events"], indent=1))
    first = gaps[0]
    if not PAUSE <= first["duration_seconds"] < 60:
        fail("the first gap's duration is not the time it was away", json.dumps(first))
    if first["start"]["line"] != 17 or not first["start"]["time"] < first["end"]["time"]:
        fail("the first gap's start and end", json.dumps(first))
    if session["end"]["line"] != count - 1:
        fail("the session's end moved with the gap", json.dumps(session["end"]))


def without_reconnect(tool, capture, folder):
    head, _, _ = split_capture(capture)
    port = Port(folder)
    process = start([tool, "--serial", port.port, "--report", "json"], stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
    wait_until("the tool to set the port up",
               lambda: not termios.tcgetattr(port.writer)[3] & termios.ICANON)
    port.write(head)
    port.go_away()
    out, err = process.communicate(timeout=20)
    if process.returncode != 2:
        fail(f"without --reconnect: exit status {process.returncode}, expected 2", err.decode())
    if "went away" not in err.decode() or "waiting" in err.decode():
        fail("without --reconnect: not the message of a port gone", err.decode())
    files = json.loads(out)["sessions"][0]["files"]
    if [f["path"] for f in files][:2] != ["BOOTROM", "/fw/engine/main.bin"]:
        fail("without --reconnect: what came before is not in the report", out.decode())


def row_of(rows, text):
    return next((i for i, row in enumerate(rows) if text in row), None)


def above_frame(rows, note):
    """The note is on the screen, whole, above the live frame's row of main.bin."""
    at, frame = row_of(rows, note), row_of(rows, "main.bin")
    return at is not None and frame is not None and at < frame


def live_view(tool, capture, folder):
    head, rest, _ = split_capture(capture)
    port = Port(folder)
    view = pty_pair.Screen(COLUMNS, ROWS,
                           [tool, "--serial", port.port, "--reconnect", "--report"])
    view.wait_for("the live view", lambda rows: row_of(rows, "Waiting for") is not None)
    port.write(head)
    view.wait_for("the frame with main.bin", lambda rows: row_of(rows, "main.bin") is not None)
    port.go_away()
    # The note is longer than a row: both of its ends above the frame.
    gone = "went away at line 17"
    view.wait_for("the note above the frame, the frame waiting for the port",
                  lambda rows: above_frame(rows, gone) and above_frame(rows, "200 ms)")
                  and row_of(rows, "Now: waiting for the port, gone before line 17") is not None)
    time.sleep(PAUSE)
    port = Port(folder)
    view.wait_for("the note of the return above the frame",
                  lambda rows: above_frame(rows, "is back after")
                  and above_frame(rows, gone))
    port.write(rest)
    view.process.send_signal(signal.SIGINT)
    deadline = time.monotonic() + 20
    while view.process.poll() is None and time.monotonic() < deadline:
        view.pump(0.05)
    view.pump(0.2)
    rows = view.rows()
    if view.process.poll() != 0:
        view.process.kill()
        fail(f"live view: exit status {view.process.returncode}, expected 0", "\n".join(rows))
    verdict = row_of(rows, "succeeded")
    if verdict is None or not above_frame(rows, gone) or row_of(rows, gone) > verdict:
        fail("live view: the notes do not stay above the final report", "\n".join(rows))
    port.go_away()


def usage_errors(tool):
    for args, words in [(["--reconnect", "-"], "--reconnect waits for the port of --serial"),
                        (["--serial", "/dev/null", "--reconnect", "--trace"], "no --trace")]:
        run = subprocess.run([tool, *args], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=20)
        if run.returncode != 2 or words not in run.stderr:
            fail(f"{args}: exit {run.returncode}", run.stderr)


def main():
    tool, capture = sys.argv[1], sys.argv[2]
    usage_errors(tool)
    for test in (json_report_across_two_gaps, without_reconnect, live_view):
        folder = tempfile.mkdtemp(prefix=f"bootrom-reconnect-{test.__name__}-")
        try:
            test(tool, capture, folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        print("ok", test.__name__, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
