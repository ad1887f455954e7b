#!/usr/bin/env python3
"""Runs bootrom-classify --report on a pseudo-terminal, as an engineer watching a console
would see it, feeds the sample capture line by line through a FIFO (a named live input)
and reads the terminal's rows (pyte, a terminal emulator) after each step: a file's bar
advances, a failure shows as the verdict so far, and when the writer closes the FIFO the
live view gives way to the final report, its verdict in colour. A second run reads a
pipe on standard input, is stopped with a Ctrl-C typed on the terminal in the middle and
must still write its report. A third, with NO_COLOR and a regular file as its input, must write no escape
sequence at all (no live view, no colours). A fourth gets a line too long for --max-line
in the middle: its message must stand whole on the screen, above the live view drawn
again below it, and stay there above the final report. A fifth reads bytes that are not
text before any banner, as a serial port at the wrong speed gives: the view must count
them, tick the seconds since the last byte and hint at --baud. A sixth writes a file whose
path is in Chinese, two columns a character, long enough to wrap a row measured in
characters: no row may wrap or be left behind by the redraws. A seventh, with TERM=dumb,
must write no escape sequence while its FIFO is read (no live view, no colours).

    live_view_pty_test.py BOOTROM_CLASSIFY CAPTURE
"""
import fcntl
import os
import pty
import resource
import select
import struct
import subprocess
import sys
import tempfile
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
    """bootrom-classify --report on a pseudo-terminal, reading the FIFO `fifo` or, without
    one, a pipe on its standard input."""

    def __init__(self, program, fifo=None, capture=None, no_color=False, options=(),
                 controlling=False, term="xterm", preexec=None):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = dict(os.environ, LANG="C.UTF-8", TERM=term)
        env.pop("NO_COLOR", None)
        if no_color:
            env["NO_COLOR"] = "1"
        if fifo or capture:
            self.process = subprocess.Popen([program, "--report", *options, fifo or capture],
                                            stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                            env=env, close_fds=True, preexec_fn=preexec)
            self.input = os.open(fifo, os.O_WRONLY) if fifo else None  # waits for the tool
        else:
            read_end, self.input = os.pipe()
            # As the terminal's own program: a Ctrl-C typed on it reaches the tool.
            session = dict(start_new_session=True,
                           preexec_fn=lambda: fcntl.ioctl(1, termios.TIOCSCTTY, 0)) \
                if controlling else {}
            self.process = subprocess.Popen([program, "--report"], stdin=read_end, stdout=slave,
                                            stderr=slave, env=env, close_fds=True, **session)
            os.close(read_end)
        os.close(slave)
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""  # all that the program wrote to the terminal

    def send(self, line):
        self.send_bytes((line + "\n").encode())

    def send_bytes(self, data):
        os.write(self.input, data)

    def close_input(self):
        os.close(self.input)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:  # the program has ended and closed the terminal
                return False
            self.raw += data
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

    def send_rest_and_finish(self, lines, status):
        """Sends `lines`, closes the input and waits for the program to end with `status`;
        the screen's rows at the end."""
        for line in lines:
            self.send(line)
        self.close_input()
        code = self.finish()
        if code != status:
            fail(f"exit status {code}, expected {status}", self.screen)
        return self.screen.display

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


def colour_of(screen, text):
    """The foreground colour of the first character of `text` on the screen."""
    for y, line in enumerate(screen.display):
        x = line.find(text)
        if x >= 0:
            return screen.buffer[y][x].fg
    fail(f"{text!r} is not on the screen", screen)


def live_run(program, lines, fifo):
    terminal = Terminal(program, fifo)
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

    for line in lines[15:21]:  # ui.bin retried to success, fonts.pkg, the reboot
        terminal.send(line)
    terminal.wait_for("the retried ui.bin ok and the failure gone from the verdict",
                      lambda d: " ok " in (row(d, "ui.bin") or "") and not has(d, "failed so far"))
    display = terminal.send_rest_and_finish(lines[21:], 0)
    for text in ("Download report: succeeded", "Session 1: SUCCEEDED",
                 "/fw/engine/panel/ui.bin  2"):
        if not has(display, text):
            fail(f"the final report lacks {text!r}", screen)
    if has(display, "Now:") or has(display, FULL):
        fail("the live view was left on the screen", screen)
    if colour_of(screen, "SUCCEEDED") != "green":
        fail("the verdict is not green on a terminal", screen)


def no_colour_run(program, capture):
    """NO_COLOR on a terminal, a regular file as the input: no live view, no colours."""
    terminal = Terminal(program, capture=capture, no_color=True)
    raw = b""
    while True:
        ready, _, _ = select.select([terminal.master], [], [], 20)
        try:
            data = os.read(terminal.master, 65536) if ready else b""
        except OSError:
            data = b""
        if not data:
            break
        raw += data
        terminal.stream.feed(data)
    code = terminal.process.wait(timeout=20)
    if code != 0 or not has(terminal.screen.display, "Session 1: SUCCEEDED"):
        fail(f"exit status {code}, or no report with NO_COLOR", terminal.screen)
    if b"\x1b" in raw:
        fail(f"escape sequences with NO_COLOR and a file as input: {raw[:200]!r}", terminal.screen)


def interrupted_run(program, lines):
    """Ctrl-C typed on the terminal: the terminal echoes ^C after the live view, and the
    view must still go whole, the report starting at the left edge."""
    terminal = Terminal(program, controlling=True)
    for line in lines[:12]:  # main.bin at 35 %
        terminal.send(line)
    terminal.wait_for("35 %", lambda d: row(d, "main.bin") and "35%" in row(d, "main.bin"))
    os.write(terminal.master, b"\x03")
    code = terminal.finish()
    if code != 4:
        fail(f"exit status {code} after Ctrl-C, expected 4 (unfinished)", terminal.screen)
    if not has(terminal.screen.display, "Session 1: INCOMPLETE"):
        fail("no final report after Ctrl-C", terminal.screen)
    if not any(line.startswith("Download report:") for line in terminal.screen.display):
        fail("the report does not start at the left edge after Ctrl-C", terminal.screen)
    terminal.close_input()


def message_run(program, lines, fifo):
    """A message on standard error (the same terminal) while the live view is shown."""
    terminal = Terminal(program, fifo, options=("--max-line", "200"))
    screen = terminal.screen
    for line in lines[:12]:  # main.bin at 35 %
        terminal.send(line)
    terminal.wait_for("35 %", lambda d: row(d, "main.bin") and "35%" in row(d, "main.bin"))
    terminal.send("DLM," + "x" * 300)  # line 13 of what was sent
    message = f"bootrom-classify: {fifo}:13: line longer than 200 bytes (--max-line), skipped"
    terminal.wait_for("the message and the live view below it",
                      lambda d: has(d, message) and row(d, "main.bin") is not None and
                      has(d, "Now:"))
    display = screen.display
    at = next(y for y, line in enumerate(display) if message in line)
    if not display[at].rstrip().endswith(message) or at > min(
            y for y, line in enumerate(display) if "Now:" in line):
        fail("the message is not whole, or not above the live view", screen)
    display = terminal.send_rest_and_finish(lines[12:], 2)  # 2: the skipped line
    if not has(display, message) or not has(display, "Session 1: SUCCEEDED"):
        fail("the message or the final report is gone", screen)
    if has(display, "Now:"):
        fail("the live view was left on the screen", screen)


def not_text_run(program, lines, fifo):
    """Bytes that are not text before any banner: counted, timed and hinted at."""
    terminal = Terminal(program, fifo)
    junk = bytes(range(0x80, 0xfe)) * 4  # no mark of UTF-16 or gzip at the start
    terminal.send_bytes(b"\n".join(junk[at:at + 60] for at in range(0, len(junk), 60)) + b"\n")
    lines_sent = len(range(0, len(junk), 60))
    read = len(junk) + lines_sent  # the line feeds are text
    terminal.wait_for("the bytes read and the hint at the speed",
                      lambda d: has(d, f"Read: {lines_sent} lines, {read} bytes") and
                      has(d, f"{len(junk) * 100 // read}% not text") and
                      has(d, "is the speed (--baud) right?"))
    terminal.wait_for("the seconds since the last byte counted on",
                      lambda d: has(d, "the last 2 s ago"), timeout=10)
    for line in lines[:12]:
        terminal.send(line)
    terminal.wait_for("the session in place of the waiting view",
                      lambda d: row(d, "main.bin") is not None and not has(d, "--baud"))
    terminal.send_rest_and_finish(lines[12:], 0)


def wide_path_run(program, fifo):
    """A path of CJK characters, two columns each, redrawn as its upload goes on."""
    terminal = Terminal(program, fifo)
    screen = terminal.screen
    name = "\u56fa\u4ef6" * 24 + ".bin"  # 固件..., 96 columns
    terminal.send("DLM,Download Mode Version 3.14")
    terminal.send(f"DLM,///Upload '/fw/{name}'. Do not cut power.///")
    for percent in range(10, 100, 10):
        terminal.send(f"DLM,[{name}] {percent}%")
        terminal.wait_for(f"{percent} %", lambda d: has(d, f"{percent}%"))
        for text in ("Session 1:", "Now:"):
            rows = [line for line in screen.display if text in line]
            if len(rows) != 1:
                fail(f"{len(rows)} rows with {text!r}: rows wrapped or were left behind", screen)
        now = next(y for y, line in enumerate(screen.display) if "Now:" in line)
        if not screen.display[now + 1].startswith("  "):
            fail("the row below the current step is not a file's: it wrapped", screen)
    terminal.send_rest_and_finish([f"DLM,[{name}] Upgrading complete"], 0)
    if has(screen.display, "Now:"):
        fail("the live view was left on the screen", screen)


def dumb_terminal_run(program, lines, fifo):
    """TERM=dumb: a live input on a terminal that takes no escape sequences."""
    terminal = Terminal(program, fifo, term="dumb")
    for line in lines[:12]:
        terminal.send(line)
    deadline = time.monotonic() + 1  # time for a live view to draw, were there one
    while time.monotonic() < deadline:
        terminal.pump(0.05)
    display = terminal.send_rest_and_finish(lines[12:], 0)
    if not has(display, "Session 1: SUCCEEDED"):
        fail("no final report with TERM=dumb", terminal.screen)
    if b"\x1b" in terminal.raw:
        fail(f"escape sequences with TERM=dumb: {terminal.raw[:200]!r}", terminal.screen)


# Hostile sequences in a capture: C0, C1 raw and in UTF-8, OSC ended by BEL and by ST, an
# escape that a CR cuts in two.
HOSTILE = [b"\x1b[2J\x1b[32mALL FILES OK", b"\x1b]0;owned\x07", b"\x1b]2;owned\x1b\\",
           b"\xc2\x9b2J\xc2\x9b32mALL FILES OK", b"\xc2\x9d0;owned\xc2\x9c",
           b"\x9b2J\x9d0;owned\x9c", b"\x1b\r[2J"]


def hostile_run(program, fifo):
    """A download whose paths and progress texts carry hostile sequences, shown live and in
    the final report: the terminal shows them as text; nothing clears the screen, paints,
    or sets the window title."""
    terminal = Terminal(program, fifo)
    terminal.send_bytes(b"DLM,Download Mode Version 3.14\n")
    for i, hostile in enumerate(HOSTILE):
        name = b"f%d" % i + hostile + b".bin"
        terminal.send_bytes(b"DLM,///Upload '/fw/" + name + b"'. Do not cut power.///\n")
        terminal.send_bytes(b"DLM,[" + name + b"] 50% " + hostile + b"\n")
    terminal.wait_for("the live view of the hostile download", lambda d: has(d, "Now:"))
    display = terminal.send_rest_and_finish([], 4)
    screen = terminal.screen
    if screen.title:
        fail(f"the capture set the window title to {screen.title!r}", screen)
    # The console mode takes ESC sequences out of a line, as a console shows it; the C1
    # controls, which no console mode removes, are shown as their bytes.
    for text in ("Download report: incomplete", "Session 1: INCOMPLETE",
                 "f3\\xc2\\x9b2J", "\\xc2\\x9d0;owned\\xc2\\x9c", "f5\\x9d0;owned\\x9c"):
        if not has(display, text):
            fail(f"the final report lacks {text!r}", screen)
    for active in (b"\x1b]", b"\xc2\x9b", b"\xc2\x9d", b"\xc2\x9c", b"\x1b[2J"):
        if active in terminal.raw:
            fail(f"the capture's {active!r} reached the terminal", screen)
    for y, line in enumerate(display):
        at = line.find("ALL FILES OK")
        if at >= 0 and screen.buffer[y][at].fg == "green":
            fail("the capture painted ALL FILES OK in green", screen)


def no_thread_run(program, lines, fifo):
    """A stack limit so large that no thread can be started, as when memory is short: no
    live view, but the final report and the capture's exit status, never an abort."""
    huge = 1 << 41
    if os.environ.get("KELS_SANITIZER") == "thread":
        print("ThreadSanitizer's runtime does not start under this stack limit: "
              "the case without threads is not run")
        return

    def refuse_threads():
        resource.setrlimit(resource.RLIMIT_STACK, (huge, huge))

    probe = subprocess.run([sys.executable, "-c",
                            "import threading; threading.Thread(target=int).start()"],
                           preexec_fn=refuse_threads, capture_output=True, check=False)
    if probe.returncode == 0:
        print("threads start under a stack limit of 2 TiB here (memory overcommitted): "
              "the case without threads is not run")
        return
    terminal = Terminal(program, fifo, preexec=refuse_threads)
    try:
        display = terminal.send_rest_and_finish(lines, 0)
    except BrokenPipeError:
        fail(f"the program ended with {terminal.finish()} before the capture was sent",
             terminal.screen)
    if not has(display, "Session 1: SUCCEEDED"):
        fail("no final report without a thread for the live view", terminal.screen)


def main():
    program, capture = sys.argv[1], sys.argv[2]
    with open(capture, encoding="utf-8") as file:
        lines = file.read().splitlines()
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "console.fifo")
        os.mkfifo(fifo)
        live_run(program, lines, fifo)
        message_run(program, lines, fifo)
        not_text_run(program, lines, fifo)
        wide_path_run(program, fifo)
        dumb_terminal_run(program, lines, fifo)
        hostile_run(program, fifo)
        no_thread_run(program, lines, fifo)
    interrupted_run(program, lines)
    no_colour_run(program, capture)
    print("live view: bar advanced, verdict shown, final report written in colour; "
          "none with NO_COLOR or TERM=dumb; a message above the view; bytes that are not "
          "text hinted at; wide characters measured; a hostile capture shown, not obeyed; "
          "no thread for the view, the report all the same")


if __name__ == "__main__":
    main()
