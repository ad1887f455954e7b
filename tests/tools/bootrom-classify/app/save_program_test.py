#!/usr/bin/python3
"""bootrom-classify --save as a user meets it: a socat pseudo-terminal pair as the serial
port, pipes and FIFOs on standard input, a followed file, a small tmpfs that fills up.

    save_program_test.py build/default/bin/bootrom-classify EXAMPLES_DIR

Each case prints its name and what went wrong; the exit status is the number of failed
cases.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOOL = sys.argv[1]
EXAMPLES = sys.argv[2]
PATIENCE = 20  # seconds for what should come at once

with open(os.path.join(EXAMPLES, "console-firmware-download.log"), "rb") as f:
    SAMPLE = f.read()
with open(os.path.join(EXAMPLES, "captures", "crlf-redrawn-progress.log"), "rb") as f:
    REDRAWN = f.read()
# Bytes a decoder would change or drop, sent among the lines: the log keeps them as they came.
ODD_BYTES = b"\x00\xff\xfe\x1b[2K not text \xc3(\r\n"
# What the port sends, in the pieces it sends them.
PIECES = [SAMPLE[:100], SAMPLE[100:], ODD_BYTES, REDRAWN[:333], REDRAWN[333:]]
SENT = b"".join(PIECES)
STAMP = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("  FAILED: " + what)
    return condition


class Running:
    """The tool with its output collected on threads, so that a test can wait for a text."""

    def __init__(self, args, stdin=subprocess.DEVNULL):
        self.process = subprocess.Popen([TOOL] + args, stdin=stdin, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.out, self.err = bytearray(), bytearray()
        self.readers = [threading.Thread(target=self._collect, args=(s, b), daemon=True)
                        for s, b in ((self.process.stdout, self.out),
                                     (self.process.stderr, self.err))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _collect(stream, into):
        for chunk in iter(lambda: stream.read1(65536), b""):
            into.extend(chunk)

    def wait_for(self, text):
        deadline = time.monotonic() + PATIENCE
        while text not in self.out and time.monotonic() < deadline:
            if self.process.poll() is not None:
                time.sleep(0.1)
                return text in self.out
            time.sleep(0.02)
        return text in self.out

    def finish(self):
        try:
            status = self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        for reader in self.readers:
            reader.join()
        return status


def run(args, stdin=subprocess.DEVNULL):
    tool = Running(args, stdin)
    return tool.finish(), bytes(tool.out), bytes(tool.err)


# The records the sample and the redrawn capture give, from a regular file: what the live
# runs must write as well.
def records_of(data, folder):
    path = os.path.join(folder, "reference.log")
    with open(path, "wb") as f:
        f.write(data)
    return run([path])[1]


class PortPair:
    """A socat pseudo-terminal pair: the tool reads `port`, the test writes `cable`."""

    def __init__(self, folder):
        self.port = os.path.join(folder, "ttyTOOL")
        self.cable_path = os.path.join(folder, "ttyCABLE")
        self.socat = subprocess.Popen(
            ["socat", "-d", "-d", "pty,raw,echo=0,link=" + self.port,
             "pty,raw,echo=0,link=" + self.cable_path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + PATIENCE
        while not (os.path.exists(self.port) and os.path.exists(self.cable_path)):
            if time.monotonic() > deadline:
                raise RuntimeError("socat made no pseudo-terminals")
            time.sleep(0.02)
        self.cable = os.open(self.cable_path, os.O_RDWR | os.O_NOCTTY)

    def wait_opened_by(self, pid):
        """Until the process holds the port open, so that nothing sent is lost before."""
        device = os.path.realpath(self.port)
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            try:
                fds = os.listdir("/proc/%d/fd" % pid)
                if any(os.path.realpath("/proc/%d/fd/%s" % (pid, fd)) == device for fd in fds):
                    time.sleep(0.2)  # and has set it up
                    return True
            except OSError:
                pass
            time.sleep(0.02)
        return False

    def send(self, pieces):
        for piece in pieces:
            os.write(self.cable, piece)
            time.sleep(0.05)

    def pull_away(self):
        os.close(self.cable)
        self.socat.kill()
        self.socat.wait()


def serial_ends(folder, end):
    """The port's bytes in the log, byte for byte, however the run ends."""
    pair = PortPair(folder)
    saved = os.path.join(folder, "port.log")
    tool = Running(["--serial", pair.port, "--save", saved])
    try:
        check(pair.wait_opened_by(tool.process.pid), "the tool opened the port")
        pair.send(PIECES)
        last = records_of(SENT, folder).splitlines()[-1]
        check(tool.wait_for(last), "the last record arrived while the port was open")
        if end == "ctrl-c":
            tool.process.send_signal(signal.SIGINT)
            expected_status = {0}
        else:
            pair.pull_away()
            expected_status = {2}
        status = tool.finish()
        check(status in expected_status, "exit %d, expected %s (%s)" % (status, expected_status,
                                                                        bytes(tool.err)))
        with open(saved, "rb") as f:
            check(f.read() == SENT, "the log is every byte sent, unchanged")
    finally:
        if pair.socat.poll() is None:
            pair.pull_away()


def test_serial_ctrl_c(folder):
    serial_ends(folder, "ctrl-c")


def test_serial_port_goes_away(folder):
    serial_ends(folder, "pulled")


def test_stamps_read_back_into_the_same_report(folder):
    """A FIFO fed with pauses; each report form live and from the log must be the same."""
    for form in ("text", "json"):
        fifo = os.path.join(folder, "console-" + form)
        saved = os.path.join(folder, "stamped-" + form + ".log")
        os.mkfifo(fifo)
        tool = Running(["--report", form, "--save", saved, "--save-stamps", fifo])
        with open(fifo, "wb", buffering=0) as writer:
            for piece in PIECES:
                writer.write(piece)
                time.sleep(0.3)
        live_status = tool.finish()
        with open(saved, "rb") as f:
            log = f.read()
        check(STAMP.match(log) is not None, form + ": the log opens with a stamp")
        # Without its stamps (one at each line start, and after a CR that no LF follows)
        # the log is what was sent.
        check(STAMP.sub(b"", log) == SENT, form + ": the log less its stamps is what was sent")
        check(len(set(STAMP.findall(log))) > 1, form + ": lines that came apart have their times")
        later_status, later, _ = run(["--report", form, saved])
        live = bytes(tool.out).replace(fifo.encode(), saved.encode())
        check(live_status == later_status, form + ": the same exit status")
        check(live == later, form + ": the report of the log is the live one")


def test_existing_file_refused_then_appended(folder):
    saved = os.path.join(folder, "ticket.log")
    with open(saved, "wb") as f:
        f.write(b"earlier capture\n")
    source = os.path.join(folder, "stdin.log")
    with open(source, "wb") as f:
        f.write(SAMPLE)
    with open(source, "rb") as stdin:
        status, out, err = run(["--save", saved], stdin)
        check(status == 2 and out == b"", "an existing file: exit 2, no record (%d)" % status)
        check(b"exists" in err and b"--save-append" in err, "the message says why: " + repr(err))
        check(os.lseek(stdin.fileno(), 0, os.SEEK_CUR) == 0, "nothing was read")
        status, out, _ = run(["--save", saved, "--save-append"], stdin)
        check(status == 0 and out == records_of(SAMPLE, folder), "appended, and classified")
    with open(saved, "rb") as f:
        check(f.read() == b"earlier capture\n" + SAMPLE, "the capture added at the end")


def test_folder_gets_a_dated_name(folder):
    logs = os.path.join(folder, "logs")
    os.mkdir(logs)
    tool = Running(["--save", logs], subprocess.PIPE)
    tool.process.stdin.write(SAMPLE)
    tool.process.stdin.close()
    status = tool.finish()
    names = os.listdir(logs)
    check(status == 0 and len(names) == 1, "one file made (%d, %s)" % (status, names))
    if names:
        check(re.fullmatch(r"bootrom-console-\d{8}-\d{6}\.log", names[0]) is not None,
              "named with the date and time: " + names[0])
        check(names[0].encode() in bytes(tool.err), "the note names it: " + repr(tool.err))
        with open(os.path.join(logs, names[0]), "rb") as f:
            check(f.read() == SAMPLE, "and holds the input")


def read_only_folder(folder):
    """A folder nothing can be written in, even by root (a read-only tmpfs); else chmod."""
    place = os.path.join(folder, "read-only")
    os.mkdir(place)
    if os.geteuid() == 0:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=16k", "tmpfs", place], check=True)
    else:
        os.chmod(place, 0o500)
    return place


def test_unwritable_file_stops_the_run_before_it_starts(folder):
    pair = PortPair(folder)
    read_only = read_only_folder(folder)
    try:
        for name, path, reason in (
                ("a missing folder", os.path.join(folder, "no", "such", "x.log"), b"No such file"),
                ("no permission", os.path.join(read_only, "x.log"),
                 b"Read-only file system" if os.geteuid() == 0 else b"Permission denied")):
            # The port sends before the tool starts: a run that read would write records.
            pair.send([SAMPLE])
            status, out, err = run(["--serial", pair.port, "--save", path])
            check(status == 2 and out == b"", name + ": exit 2, no record (%d)" % status)
            check(path.encode() in err and reason in err, name + ": the reason: " + repr(err))
            check(not os.path.exists(path), name + ": no file")
    finally:
        pair.pull_away()
        if os.geteuid() == 0:
            subprocess.run(["umount", read_only], check=False)


def test_inputs_that_are_no_live_input_refused(folder):
    capture = os.path.join(folder, "capture.log")
    with open(capture, "wb") as f:
        f.write(SAMPLE)
    saved = os.path.join(folder, "saved.log")
    for name, args, says in (
            ("a regular file", ["--save", saved, capture], b"is a file already"),
            ("the followed file itself", ["--save", capture, "--save-append", "--follow", capture],
             b"what the run reads"),
            ("two files", ["--save", saved, capture, capture], b"one FILE at most")):
        status, out, err = run(args)
        check(status == 2 and out == b"" and says in err,
              "%s: exit 2, no record, %r (%d, %r)" % (name, says, status, err))
        check(not os.path.exists(saved), name + ": no file made")
    with open(capture, "rb") as f:
        check(f.read() == SAMPLE, "the capture unchanged")


def test_disk_full_is_told_once_and_classification_goes_on(folder):
    """More than the file system holds, through a pipe: one message, every record."""
    data = SAMPLE * 80  # about 100 KiB
    small = os.path.join(folder, "small")
    os.mkdir(small)
    mounted = os.geteuid() == 0 and subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small]).returncode == 0
    saved = os.path.join(small, "full.log") if mounted else "/dev/full"
    try:
        tool = Running(["--save", saved] + ([] if mounted else ["--save-append"]),
                       subprocess.PIPE)
        for i in range(0, len(data), 4096):
            tool.process.stdin.write(data[i:i + 4096])
            tool.process.stdin.flush()
        tool.process.stdin.close()
        status = tool.finish()
        err = bytes(tool.err)
        check(status == 2, "a lost part of the log is trouble: exit %d" % status)
        check(err.count(b"No space left on device") == 1, "told once: " + repr(err[:400]))
        check(bytes(tool.out) == records_of(data, folder), "every record still written")
        if mounted:
            with open(saved, "rb") as f:
                kept = f.read()
            check(0 < len(kept) < len(data) and data.startswith(kept),
                  "the log is the input's start (%d bytes)" % len(kept))
    finally:
        if mounted:
            subprocess.run(["umount", small], check=False)


def test_followed_file(folder):
    followed = os.path.join(folder, "console.log")
    saved = os.path.join(folder, "followed-save.log")
    with open(followed, "wb") as f:
        f.write(SAMPLE[:500])
    tool = Running(["--follow", followed, "--save", saved])
    time.sleep(0.3)
    with open(followed, "ab") as f:
        f.write(SAMPLE[500:])
    last = records_of(SAMPLE, folder).splitlines()[-1]
    check(tool.wait_for(last), "the records of what was added")
    tool.process.send_signal(signal.SIGINT)
    tool.finish()
    with open(saved, "rb") as f:
        check(f.read() == SAMPLE, "the log holds what the file got")


def main():
    tests = [(name, test) for name, test in globals().items() if name.startswith("test_")]
    for name, test in tests:
        print(name)
        folder = tempfile.mkdtemp(prefix="bootrom-save-%s-" % name[5:])
        try:
            test(folder)
        except Exception as e:  # a broken case fails, the others still run
            check(False, "%s: %r" % (name, e))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("%d failed" % len(failures))
    return len(failures)


if __name__ == "__main__":
    sys.exit(main())
