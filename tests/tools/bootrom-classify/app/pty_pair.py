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
import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import time

import pyte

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


class Screen:
    """The tool on a pseudo-terminal of `columns` x `rows` (standard output and error),
    read with pyte."""

    def __init__(self, columns, rows, command):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        env = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
        env.pop("NO_COLOR", None)
        self.process = start(command, stdout=slave, stderr=slave, env=env, close_fds=True)
        os.close(slave)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            self.stream.feed(data)

    def rows(self):
        return [row.rstrip() for row in self.screen.display]

    def wait_for(self, what, check, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump(0.05)
            if check(self.rows()):
                return
        fail("timed out waiting for " + what, "\n".join(self.rows()))
