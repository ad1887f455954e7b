#!/usr/bin/env python3
"""Runs bootrom-report on a pseudo-terminal, as an engineer watching a console would see
it, feeds the sample capture through a pipe line by line and reads the terminal's rows
(pyte, a terminal emulator) after each step: a file's bar advances, a failure shows as
the verdict so far, and when the input ends the live view gives way to the final report.
A second run is stopped with SIGINT in the middle and must still write its report.

    live_view_pty_test.py REPORT_PROGRAM CAPTURE
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pyte

COLUMNS, ROWS = 100, 40
FULL = "\u2588"


def fail(message, screen=None):
    print("FAIL: " + message, file=sys.stderr)
    if screen is not None:
        print("screen:\n" + "\n".join(screen.display), file=sys.stderr)
    sys.exit(1)


class Terminal:
    """The program on a pseudo-terminal with a pipe as its input."""

    def __init__(self, program):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        read_end, self.input = os.pipe()
        env = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
        env.pop("NO_COLOR", None)
        self.process = subprocess.Popen([program], stdin=read_end, stdout=slave, stderr=slave,
                                        env=env, close_fds=True)
        os.close(slave)
        os.close(read_end)
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)

    def send(self, line):
        os.write(self.input, (line + "\n").encode())

    def close_input(self):
        os.close(self.input)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:  # the program has ended and closed the terminal
                return False
            self.stream.feed(data)
            return bool(data)
        return True

    def wait_for(self, what, check, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if check(self.screen.display):
                return
            if not self.pump(0.05) and check(self.screen.display):
                return
        fail(f"timed out waiting for {what}", self.screen)

    def finish(self):
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the program did not end", self.screen)
        while self.pump(0.1):
            pass
        return code


def row(display, text):
    """The first row of a file's bar (it starts with two blanks) that holds `text`."""
    for line in display:
        if line.startswith("  ") and text in line and "[" in line:
            return line
    return None


def has(display, text):
    return any(text in line for line in display)


def live_run(program, lines):
    terminal = Terminal(program)
    screen = terminal.screen
    for line in lines[:11]:  # up to the upload of main.bin
        terminal.send(line)
    terminal.wait_for("the main.bin bar", lambda d: row(d, "main.bin") is not None)
    terminal.wait_for("the current step", lambda d: has(d, "Now: writing /fw/engine/main.bin"))

    terminal.send(lines[11])  # DLM,[main.bin] 35%
    terminal.wait_for("35 %", lambda d: row(d, "main.bin") and "35%" in row(d, "main.bin"))
    at35 = row(screen.display, "main.bin").count(FULL)

    terminal.send(lines[12])  # DLM,[main.bin] Upgrading complete
    terminal.wait_for("main.bin ok", lambda d: " ok " in (row(d, "main.bin") or ""))
    done = row(screen.display, "main.bin").count(FULL)
    if not 0 < at35 < done:
        fail(f"the bar did not advance: {at35} then {done} cells", screen)

    terminal.send(lines[13])
    terminal.send(lines[14])  # the upload of ui.bin fails
    terminal.wait_for("the failure as the verdict so far", lambda d: has(d, "failed so far"))
    if not has(screen.display, "Error codes: E1203,7"):
        fail("the error code is not shown", screen)

    for line in lines[15:]:
        terminal.send(line)
    terminal.close_input()
    code = terminal.finish()
    display = screen.display
    if code != 0:
        fail(f"exit status {code}", screen)
    for text in ("Download report: 1 session: succeeded", "Session 1: SUCCEEDED",
                 "/fw/engine/panel/ui.bin  2"):
        if not has(display, text):
            fail(f"the final report lacks {text!r}", screen)
    if has(display, "Now:") or has(display, FULL):
        fail("the live view was left on the screen", screen)


def interrupted_run(program, lines):
    terminal = Terminal(program)
    for line in lines[:12]:  # main.bin at 35 %
        terminal.send(line)
    terminal.wait_for("35 %", lambda d: row(d, "main.bin") and "35%" in row(d, "main.bin"))
    terminal.process.send_signal(signal.SIGINT)
    code = terminal.finish()
    if code != 4:
        fail(f"exit status {code} after SIGINT, expected 4 (unfinished)", terminal.screen)
    if not has(terminal.screen.display, "Session 1: INCOMPLETE"):
        fail("no final report after SIGINT", terminal.screen)
    terminal.close_input()


def main():
    program, capture = sys.argv[1], sys.argv[2]
    with open(capture, encoding="utf-8") as file:
        lines = file.read().splitlines()
    live_run(program, lines)
    interrupted_run(program, lines)
    print("live view: bar advanced, verdict shown, final report written")


if __name__ == "__main__":
    main()
