"""A serial port for the tests that run bootrom-classify on one: a socat pseudo-terminal
pair linked as `folder`/port (the tool's end) and `folder`/feed (the board's end), and the
helpers those tests share (processes ended when a check fails, a failure, a wait on a
condition rather than on the clock).

    port = Port(folder)
    process = start([tool, "--serial", port.port, ...])
    port.wait_for_tool()
    port.write(b"DLM,...\\n")
"""
import atexit
import os
import subprocess
import sys
import termios
import time

STARTED = []  # processes to end if a check fails on the way


@atexit.register
def end_started():
    for process in STARTED:
        if process.poll() is None:
            process.kill()
            process.wait()


def start(command, **how):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, **how)
    STARTED.append(process)
    return process


def fail(message, detail=""):
    print("FAIL: " + message + ("\n" + detail if detail else ""), file=sys.stderr)
    sys.exit(1)


def wait_until(what, check, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.02)
    fail("timed out waiting for " + what)


class Port:
    """The pair, made by socat; the board's end is held open for writing."""

    def __init__(self, folder):
        self.port = os.path.join(folder, "port")
        self.feed = os.path.join(folder, "feed")
        self.socat = start(
            ["socat", f"pty,raw,echo=0,link={self.port}", f"pty,raw,echo=0,link={self.feed}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("socat's pseudo-terminals",
                   lambda: os.path.lexists(self.port) and os.path.lexists(self.feed), 10)
        self.writer = os.open(self.feed, os.O_WRONLY | os.O_NOCTTY)

    def wait_for_tool(self):
        """Until the tool has opened its end and set it raw."""
        wait_until("the tool to set the port up",
                   lambda: not termios.tcgetattr(self.writer)[3] & termios.ICANON)

    def write(self, data):
        os.write(self.writer, data)

    def go_away(self):
        """The port's name goes, as a USB adapter's does when it loses power."""
        os.close(self.writer)
        self.socat.terminate()
        self.socat.wait(timeout=10)
        wait_until("socat's link to go", lambda: not os.path.lexists(self.port), 10)

    def close(self):
        if self.socat.poll() is None:
            self.go_away()
