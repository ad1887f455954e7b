#!/usr/bin/env python3
"""The Windows build as a Windows user meets it, under Wine: file names outside ASCII on
the command line, under -r and as -o; Ctrl-C on a pipe; the console's code page.

    wine_console_test.py CASE bootrom-classify.exe windows_pipe_feeder.exe capture.log

CASE is one of the functions named in CASES. Wine's console is Wine's own (a headless
console host on a pseudo-terminal): what it shows proves the calls made, not how a
Windows console draws them.
"""
import json
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

TOOL, FEEDER, CAPTURE = sys.argv[2:5]
NAMES = ["\u00e9.log", os.path.join("\u65e5\u672c", "\u65e5\u672c.log")]  # é.log, 日本/日本.log
TIMEOUT = 120


def run(args, cwd):
    return subprocess.run(["wine", TOOL] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)


def captures(folder):
    for name in NAMES:
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        shutil.copy(CAPTURE, os.path.join(folder, name))


def names_on_the_command_line(folder):
    for name in NAMES:
        done = run(["--count", name], folder)
        if done.returncode != 0 or b"records 22\n" not in done.stdout:
            return f"{name}: exit {done.returncode}, {done.stdout + done.stderr!r}"
    return None


def names_under_r(folder):
    done = run(["-r", ".", "--format", "jsonl"], folder)
    found = {json.loads(line)["file"].replace("\\", "/") for line in done.stdout.splitlines()}
    wanted = {"./" + name.replace(os.sep, "/") for name in NAMES}
    if done.returncode != 0 or found != wanted:
        return f"exit {done.returncode}, inputs {found}, wanted {wanted}: {done.stderr!r}"
    return None


def report_file_named_outside_ascii(folder):
    report = "\u5831\u544a.json"  # 報告.json
    run(["--report", "json", "-o", report, NAMES[0]], folder)
    path = os.path.join(folder, report)
    if not os.path.exists(path):
        return f"no {report} in {os.listdir(folder)}"
    inputs = json.dumps(json.load(open(path, encoding="utf-8")), ensure_ascii=False)
    if NAMES[0] not in inputs:
        return f"{report} does not name {NAMES[0]}"
    refused = run(["--report", "-o", NAMES[0], NAMES[0]], folder)
    if f"the report file '{NAMES[0]}' is an input".encode() not in refused.stderr:
        return f"-o {NAMES[0]} on itself not refused: {refused.stderr!r}"
    return None


def tagged_tool(tag):
    """The host's process of the tool started with KELS_TEST_TAG=tag (the feeder's child)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            environ = open(f"/proc/{pid}/environ", "rb").read()
            command = open(f"/proc/{pid}/cmdline", "rb").read()
        except OSError:
            continue
        program = os.path.basename(command.split(b"\0")[0].decode(errors="replace"))
        # The feeder has the tag too, and the tool's name among its arguments.
        if f"KELS_TEST_TAG={tag}".encode() in environ and program == os.path.basename(TOOL):
            return int(pid)
    return None


def ctrl_c_on_a_pipe(folder):
    """A run that waits on a Windows pipe whose writer stays: the Ctrl-C that Wine makes of
    SIGINT ends it as an end of input would, the unfinished last line classified."""
    del folder
    tag = uuid.uuid4().hex
    reader, writer = os.pipe()
    feeder = subprocess.Popen(["wine", FEEDER, TOOL], stdin=reader, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, KELS_TEST_TAG=tag))
    os.close(reader)
    os.write(writer, b"DLM,DEEPSLEEP IN\r\nDLM,[a.bin] 35%\r\nDLM,[a.bin] OK")
    output, tool = b"", None
    try:
        deadline = time.monotonic() + TIMEOUT
        while output.count(b"\n") < 2 and time.monotonic() < deadline:
            if select.select([feeder.stdout], [], [], 0.1)[0]:
                output += os.read(feeder.stdout.fileno(), 4096)
        # Time to go back into the read, where a Ctrl-C had found it blocked for good; a
        # stop that came between two reads was always seen.
        time.sleep(2)
        tool = tagged_tool(tag)
        if tool is None:
            return f"no tool process to stop; it wrote {output!r}"
        os.kill(tool, signal.SIGINT)
        try:
            output += feeder.communicate(timeout=30)[0]
        except subprocess.TimeoutExpired:
            os.kill(tool, signal.SIGKILL)
            return f"Ctrl-C did not end the read; it wrote {output!r}"
    finally:
        os.close(writer)
        feeder.kill()
        feeder.wait()
    wanted = (b'1: MessageType_DeepSleepEnter\n'
              b'2: MessageType_FileProgress "a.bin" "35%"\n'
              b'3: MessageType_FileProgress "a.bin" "OK" [ok]\n')
    if feeder.returncode != 0 or output != wanted:
        return f"exit {feeder.returncode}, wrote {output!r}"
    return None


def text_of(screen):
    """The screen's bytes without the console host's escape sequences, which it may put
    between any two characters."""
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", screen)


def console_code_page(folder):
    """On a console: the page is UTF-8 while the tool runs and what it was afterwards, and the
    live view's bars reach the console as U+2588 (in the OEM page its three bytes would be
    three other characters). Wine's console host writes the console's text to the
    pseudo-terminal in the host's locale, hence LANG."""
    del folder
    master, slave = pty.openpty()
    reader, writer = os.pipe()
    feeder = subprocess.Popen(["wine", FEEDER, TOOL, "--report", "-"], stdin=reader,
                              stdout=slave, stderr=slave, env=dict(os.environ, LANG="C.UTF-8"))
    os.close(slave)
    os.close(reader)
    screen = b""

    def read_until(shown):
        """Reads the screen until `shown(its text)` holds or the feeder has ended."""
        nonlocal screen
        deadline = time.monotonic() + TIMEOUT
        while not shown(text_of(screen)) and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                screen += chunk
            elif feeder.poll() is not None:
                return

    try:
        with open(CAPTURE, "rb") as capture:
            first, rest = capture.read(600), capture.read()
        # The feeder shows the page after each piece of input; after the first, the tool
        # may not have started yet. Once the live view shows, it has.
        os.write(writer, first)
        read_until(lambda seen: b"Session 1" in seen)
        os.write(writer, rest)
        read_until(lambda seen: seen.count(b"code page ") == 3)
        os.close(writer)
        writer = None
        # The page after the run (the console host may hold the terminal open longer).
        read_until(lambda seen: seen.count(b"code page ") == 4)
    finally:
        if writer is not None:
            os.close(writer)
        feeder.kill()
        feeder.wait()
        os.close(master)
    pages = re.findall(rb"code page ([0-9]+)", text_of(screen))
    if len(pages) != 4 or pages[0] == b"65001" or pages[2] != b"65001" or pages[3] != pages[0]:
        return f"code pages before, during (twice), after: {pages}"
    if "\u2588".encode() not in screen:
        return f"no UTF-8 bar on the console: {screen[-2000:]!r}"
    return None


CASES = {f.__name__: f for f in (names_on_the_command_line, names_under_r,
                                 report_file_named_outside_ascii, ctrl_c_on_a_pipe,
                                 console_code_page)}


def main():
    with tempfile.TemporaryDirectory() as folder:
        captures(folder)
        problem = CASES[sys.argv[1]](folder)
    if problem:
        print(f"{sys.argv[1]}: {problem}")
        return 1
    print(f"{sys.argv[1]}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
