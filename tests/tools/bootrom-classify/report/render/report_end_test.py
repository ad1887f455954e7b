#!/usr/bin/env python3
"""Runs bootrom-classify --report on a capture of a failed download with its output on a
pseudo-terminal, as an engineer reads it, and checks what stays in view at the end: the
last row of a long report is its verdict again, in the verdict's colour, not a green row
of its table.

    report_end_test.py BOOTROM_CLASSIFY CAPTURE
"""
import os
import pty
import select
import struct
import subprocess
import sys
import fcntl
import termios

import pyte

COLUMNS, ROWS = 120, 60


def fail(message, screen):
    print("FAIL: " + message, file=sys.stderr)
    print("screen:\n" + "\n".join(screen.display), file=sys.stderr)
    sys.exit(1)


def main():
    program, capture = sys.argv[1:3]
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    env = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
    env.pop("NO_COLOR", None)
    process = subprocess.Popen([program, "--report", capture], stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=slave, env=env, close_fds=True)
    os.close(slave)
    screen = pyte.Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            process.kill()
            fail("no output within 30 s", screen)
        try:
            data = os.read(master, 65536)
        except OSError:  # the tool has ended and closed the terminal
            break
        if not data:
            break
        stream.feed(data)
    status = process.wait(30)
    if status != 3:
        fail(f"exit status {status}, not 3", screen)
    rows = [row.rstrip() for row in screen.display if row.strip()]
    if not rows[0].startswith("Download report: failed"):
        fail("the report does not open with its verdict", screen)
    if rows[-1] != rows[0]:
        fail("the last row in view is not the verdict", screen)
    last = screen.buffer[max(i for i, row in enumerate(screen.display) if row.strip())]
    colour = last[len("Download report: ")].fg
    if colour != "red":
        fail(f"the closing verdict is {colour}, not red", screen)
    print("ok: the report on a terminal ends with its verdict")


if __name__ == "__main__":
    main()
