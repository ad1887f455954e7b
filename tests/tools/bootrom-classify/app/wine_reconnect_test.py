#!/usr/bin/env python3
"""The Windows build's --serial --reconnect under Wine: the prefix's COM8 is a link to a
pseudo-terminal; the "power cycle" closes that pseudo-terminal and removes the link, then
links COM8 to a new one after a pause.

    wine_reconnect_test.py build/windows/bin/bootrom-classify.exe

Passes when the record written before the gap arrives, the tool notes the port gone at
line 2 and back, sets the new pseudo-terminal up raw (it opened it again by the same
name) and the record written after the gap arrives with the next line number.
"""
import os
import pty
import select
import subprocess
import sys
import termios
import time

BEFORE = b"1: MessageType_DeepSleepEnter\n"
AFTER = b"2: MessageType_DeepSleepLeave\n"


class Link:
    """COM8 as a link to a new pseudo-terminal pair."""

    def __init__(self, path):
        self.path = path
        self.master, self.slave = pty.openpty()
        if os.path.lexists(path):
            os.remove(path)
        os.symlink(os.ttyname(self.slave), path)

    def remove(self):
        os.remove(self.path)
        os.close(self.slave)
        os.close(self.master)


class Tool:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""
        self.err = b""

    def pump(self):
        streams = [s for s in (self.process.stdout, self.process.stderr) if not s.closed]
        ready, _, _ = select.select(streams, [], [], 0.1)
        for stream in ready:
            chunk = os.read(stream.fileno(), 4096)
            if stream is self.process.stdout:
                self.out += chunk
            else:
                self.err += chunk

    def wait_for(self, what, check, deadline):
        while not check():
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.pump()
                print(f"timed out waiting for {what}; the tool wrote:\n"
                      + self.out.decode(errors="replace") + self.err.decode(errors="replace"))
                return False
            self.pump()
        return True


def raw(master):
    return lambda: not termios.tcgetattr(master)[3] & termios.ICANON


def main():
    tool_path = sys.argv[1]
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com8")
    port = Link(link)
    tool = Tool(["wine", tool_path, "--serial", "COM8", "--reconnect"])
    deadline = time.monotonic() + 120
    try:
        if not tool.wait_for("the port set up raw", raw(port.master), deadline):
            return 1
        os.write(port.master, b"DLM,DEEPSLEEP IN\r\n")
        if not tool.wait_for("the record before the gap", lambda: BEFORE in tool.out, deadline):
            return 1
        port.remove()
        port = None
        if not tool.wait_for("the note of the port gone",
                             lambda: b"went away at line 2" in tool.err, deadline):
            return 1
        time.sleep(1)
        port = Link(link)
        if not tool.wait_for("the port opened again and set up raw", raw(port.master), deadline):
            return 1
        os.write(port.master, b"DLM,DEEPSLEEP OUT\r\n")
        if not tool.wait_for("the record after the gap", lambda: AFTER in tool.out, deadline):
            return 1
        if b"is back after" not in tool.err:
            tool.pump()
        if b"is back after" not in tool.err:
            print("no note of the port's return:", tool.err.decode(errors="replace"))
            return 1
    finally:
        tool.process.kill()
        tool.process.wait()
        if port is not None:
            port.remove()
    notes = [line for line in tool.err.decode(errors="replace").splitlines()
             if line.startswith("bootrom-classify:")]
    print(tool.out.decode(errors="replace") + "\n".join(notes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
