#!/usr/bin/python3
"""bootrom-classify --save-stamps on a console that stamps its own lines, as a service
engineer meets it: the port is a socat pseudo-terminal pair, the console sends a download
that fails, each line behind a stamp of its own.

    stamped_console_test.py BOOTROM_CLASSIFY EXAMPLES_DIR

- Each built-in form: the live JSON report of `--serial --reconnect --save DIR/
  --save-stamps --report json`, ended with Ctrl-C, says failed (exit 3), and so does the
  saved file read again, the same report.
- A console prefix no form knows: the same with `--prefix`, live and from the saved file.
- The service visit of the tool's page as written (`--report html -o`), on a terminal (pyte
  reads the screen), with a power cycle in the middle: the live view follows the download
  rather than waiting for a banner, and Ctrl-C gives the page and its verdict, failed.

Each case prints its name and what went wrong; the exit status is the number of failed
cases.
"""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pyte

TOOL = sys.argv[1]
EXAMPLES = sys.argv[2]
PATIENCE = 20  # seconds for what should come at once
ARRIVAL = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ")

with open(os.path.join(EXAMPLES, "captures", "report", "upload-never-recovered.log"), "rb") as f:
    FAILED_DOWNLOAD = f.read().splitlines()

# Each built-in form as a console writes it in front of its lines.
CONSOLE_STAMPS = [
    b"2026-12-22T10:00:01.250Z ", b"[2026-12-22 10:00:01,250] ", b"Dec 22 10:00:01 ",
    b"[10:00:01.250] ", b"10:00:01.250\t", b"[   12.345678] ", b"[12.345678 0.000100] ",
    b"[Tue Dec 22 10:00:01.123 2026] ",
]

failures = []
STARTED = []  # processes to end whatever happens


def check(condition, what):
    if not condition:
        failures.append(what)
        print("  FAILED: " + what)
    return condition


def start(command, **how):
    process = subprocess.Popen(command, **how)
    STARTED.append(process)
    return process


def wait_until(check_it, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check_it():
            return True
        time.sleep(0.02)
    return check_it()


def console(stamp, lines=FAILED_DOWNLOAD):
    """The console's CRLF lines, each behind `stamp`."""
    return [stamp + line + b"\r\n" for line in lines]


class Port:
    """A socat pseudo-terminal pair: the tool reads `port`, the test writes the other end."""

    def __init__(self, folder):
        self.port = os.path.join(folder, "ttyTOOL")
        cable = os.path.join(folder, "ttyCABLE")
        self.socat = start(["socat", "pty,raw,echo=0,link=" + self.port,
                            "pty,raw,echo=0,link=" + cable],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.lexists(self.port) and os.path.lexists(cable)):
            raise RuntimeError("socat made no pseudo-terminals")
        self.cable = os.open(cable, os.O_RDWR | os.O_NOCTTY)

    def set_up_by_tool(self):
        """Until the tool has set the port raw: nothing sent before is lost."""
        return wait_until(lambda: not termios.tcgetattr(self.cable)[3] & termios.ICANON)

    def send(self, lines):
        for line in lines:
            os.write(self.cable, line)
            time.sleep(0.03)  # lines that come apart have times of their own

    def go_away(self):
        time.sleep(0.3)  # for the bytes to pass socat
        os.close(self.cable)
        self.socat.terminate()
        self.socat.wait(PATIENCE)
        wait_until(lambda: not os.path.lexists(self.port))


def saved_file(folder):
    names = [n for n in os.listdir(folder) if n.startswith("bootrom-console-")]
    return os.path.join(folder, names[0]) if len(names) == 1 else None


def holds_every_line(path, count):
    """The saved file has its `count` lines: what was sent has arrived."""
    if path is None:
        return False
    with open(path, "rb") as f:
        return f.read().count(b"\n") >= count


def json_report(out):
    try:
        return json.loads(out)
    except ValueError:
        return None


def live_and_saved(folder, lines, what, extra=()):
    """Sends `lines` to a live JSON report with --save-stamps, Ctrl-C; then reads the
    saved file again. Both must say failed, exit 3, and be the same report."""
    logs = os.path.join(folder, "logs")
    os.mkdir(logs)
    port = Port(folder)
    tool = start([TOOL, "--serial", port.port, "--reconnect", "--save", logs + "/",
                  "--save-stamps", "--report", "json", *extra],
                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        check(port.set_up_by_tool(), what + ": the tool set the port up")
        port.send(lines)
        check(wait_until(lambda: holds_every_line(saved_file(logs), len(lines))),
              what + ": every line saved")
        tool.send_signal(signal.SIGINT)
        out, err = tool.communicate(timeout=PATIENCE)
    finally:
        port.go_away()
    live = json_report(out)
    check(tool.returncode == 3 and live is not None and live["verdict"] == "failed",
          "%s: live: failed, exit 3 (exit %d, %r, %r)" % (what, tool.returncode, out[:300], err))
    saved = saved_file(logs)
    if not check(saved is not None, what + ": the saved file is there"):
        return
    with open(saved, "rb") as f:
        log = f.read()
    check(all(ARRIVAL.match(line) for line in log.splitlines()),
          what + ": each saved line behind its arrival stamp")
    # One stamp off each line: the console's own may have the arrival stamp's form.
    unstamped = b"".join(ARRIVAL.sub(b"", line, count=1) for line in log.splitlines(True))
    check(unstamped == b"".join(lines), what + ": the log less its stamps was sent")
    later = subprocess.run([TOOL, "--report", "json", *extra, saved], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=PATIENCE)
    check(later.returncode == 3, "%s: the saved file: exit 3 (%d, %r)" % (
        what, later.returncode, later.stderr))
    if live is not None:
        again = json_report(later.stdout.replace(saved.encode(), port.port.encode()))
        check(again == live, what + ": the saved file's report is the live one")
        sessions = live["sessions"]
        check(len(sessions) == 1 and ARRIVAL.match(sessions[0]["start"]["time"].encode() + b" "),
              what + ": one session, at the time of its arrival: " + json.dumps(sessions)[:300])


def test_each_form_behind_the_arrival_stamp(folder):
    for stamp in CONSOLE_STAMPS:
        case = os.path.join(folder, str(CONSOLE_STAMPS.index(stamp)))
        os.mkdir(case)
        live_and_saved(case, console(stamp), repr(stamp))


def test_a_prefix_after_the_arrival_stamp(folder):
    live_and_saved(folder, console(b"<30>engine[712]: "), "--prefix",
                   ["--prefix", r"<\d+>engine\[\d+\]: "])


class Screen:
    """The tool on a pseudo-terminal of 100 x 40, read with pyte."""

    def __init__(self, command):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
        env = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
        env.pop("NO_COLOR", None)
        self.process = start(command, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                             env=env, close_fds=True)
        os.close(slave)
        self.screen = pyte.Screen(100, 40)
        self.stream = pyte.ByteStream(self.screen)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.stream.feed(os.read(self.master, 65536))
            except OSError:
                pass

    def text(self):
        return "\n".join(row.rstrip() for row in self.screen.display)

    def flat(self):
        """The rows one after another, unstripped: a message wrapped at the edge is whole."""
        return "".join(self.screen.display)

    def shows(self, what, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while what not in self.flat() and time.monotonic() < deadline:
            self.pump(0.05)
        return what in self.flat()

    def end(self):
        deadline = time.monotonic() + PATIENCE
        while self.process.poll() is None and time.monotonic() < deadline:
            self.pump(0.05)
        self.pump(0.2)
        return self.process.poll()


def test_the_service_visit_as_documented(folder):
    """Step 2 of the page's visit, word for word, on a kernel-stamped console."""
    tickets = os.path.join(folder, "tickets", "4711")
    os.makedirs(tickets)
    lines = console(b"[   12.345678] ")
    port = Port(folder)
    view = Screen([TOOL, "--serial", port.port, "--reconnect", "--save", tickets + "/",
                   "--save-stamps", "--report", "html", "-o",
                   os.path.join(tickets, "report.html")])
    try:
        check(port.set_up_by_tool(), "the tool set the port up")
        port.send(lines[:6])
        check(view.shows("main.bin"), "the live view follows the download:\n" + view.text())
        check("Waiting for a download-mode banner" not in view.text(),
              "no longer waiting for a banner:\n" + view.text())
        port.go_away()  # the power cycle
        check(view.shows("went away"), "the note of the port gone:\n" + view.text())
        port = Port(folder)
        check(view.shows("is back"), "the note of its return:\n" + view.text())
        port.send(lines[6:])
        check(view.shows("ui.bin"), "the rest in the view:\n" + view.text())
        view.process.send_signal(signal.SIGINT)
        status = view.end()
    finally:
        port.go_away()
    screen = view.text()
    check(status == 3, "Ctrl-C at the end: exit 3 for the failed download (%r):\n%s" % (
        status, screen))
    check("html report written to" in view.flat() and "verdict: failed" in view.flat(),
          "the terminal says where the page is and its verdict:\n" + screen)
    page = os.path.join(tickets, "report.html")
    if check(os.path.exists(page), "the page is written"):
        with open(page, encoding="utf-8") as f:
            html = f.read()
        check('<g class="marker" data-kind="port_gone"' in html, "the page marks the gap")
        check("<h1>Download failed</h1>" in html, "the page says failed")
    saved = saved_file(tickets)
    if check(saved is not None, "the saved log is in the ticket's folder"):
        later = subprocess.run([TOOL, "--report", "json", saved], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=PATIENCE)
        report = json_report(later.stdout)
        check(later.returncode == 3 and report is not None and report["verdict"] == "failed",
              "the saved log's report: failed, exit 3 (%d, %r)" % (later.returncode,
                                                                   later.stderr))


def main():
    tests = [(name, test) for name, test in globals().items() if name.startswith("test_")]
    for name, test in tests:
        print(name, flush=True)
        folder = tempfile.mkdtemp(prefix="bootrom-stamped-%s-" % name[5:])
        try:
            test(folder)
        except Exception as e:  # a broken case fails, the others still run
            check(False, "%s: %r" % (name, e))
        finally:
            for process in STARTED:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            STARTED.clear()
            shutil.rmtree(folder, ignore_errors=True)
    print("%d failed" % len(failures))
    return len(failures)


if __name__ == "__main__":
    sys.exit(main())
