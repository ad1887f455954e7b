#!/usr/bin/python3
"""No output of bootrom-classify takes the place of what it reads, as a shell meets it:
the file of -o or --save given again as standard input, a FIFO that is both input and
output, a --save file that -o names too, a merge's -o that is one of its summaries; and -o
replaced only when the new file is whole (a full tmpfs, Ctrl-C, a FIFO as -o).

    identity_program_test.py build/default/bin/bootrom-classify EXAMPLES_DIR

Each case prints its name and what went wrong; the exit status is the number of failed
cases.
"""
import json
import os
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

from identity_cases import check, content, run_bounded, run_cases

TOOL = sys.argv[1]
EXAMPLES = sys.argv[2]
PATIENCE = 20  # seconds for what should come at once

with open(os.path.join(EXAMPLES, "console-firmware-download.log"), "rb") as f:
    SAMPLE = f.read()


def run(args, stdin=subprocess.DEVNULL):
    return run_bounded([TOOL] + args, PATIENCE, stdin)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def test_output_that_is_standard_input_is_refused(folder):
    """-o or --save naming the file that the shell gives as standard input."""
    capture = os.path.join(folder, "cap.log")
    summary = os.path.join(folder, "fleet.json")
    write(capture, SAMPLE)
    check(run(["--summary", "json", "-o", summary, capture])[0] == 0, "a summary made")
    kept = content(summary)
    cases = [
        (["--report", "-o", capture], capture, "the report file"),
        (["--summary", "json", "-o", capture], capture, "the report file"),
        (["--merge", "-o", summary, "-"], summary, "the report file"),
        (["--save-append", "--save", capture, "--count"], capture, "(standard input)"),
        (["--save-append", "--save", capture, "--report", "json"], capture, "(standard input)"),
    ]
    for args, given, told in cases:
        print("  %s < %s" % (" ".join(args), os.path.basename(given)))
        before = content(given)
        with open(given, "rb") as stdin:
            status, err = run(args, stdin)
        check(status == 2, "refused with exit 2, not %s" % status)
        check(told.encode() in err, "the clash told: %r" % err)
        check(os.path.getsize(given) == len(before) and content(given) == before,
              "the input unchanged")
    check(content(summary) == kept, "the summary unchanged")


def test_fifo_that_is_input_and_output_is_refused_at_once(folder):
    """Nobody writes the FIFO: a run that opened it would wait for ever."""
    fifo = os.path.join(folder, "console.fifo")
    os.mkfifo(fifo)
    for args in (["--save-append", "--save", fifo, fifo], ["--report", "-o", fifo, fifo]):
        print("  " + " ".join(args))
        status, err = run(args)
        check(status == 2, "refused with exit 2, not %s" % status)
        check(b"'" + fifo.encode() + b"'" in err, "the FIFO named: %r" % err)


def test_save_file_that_is_also_the_report_file(folder):
    """--save X -o X, X not there yet: the log that --save makes is the report file."""
    same = os.path.join(folder, "x.log")
    pipe = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    pipe.stdin.write(SAMPLE)
    pipe.stdin.close()
    status, err = run(["--save", same, "--report", "-o", same], pipe.stdout)
    pipe.wait()
    check(status == 2, "refused with exit 2, not %s" % status)
    check(b"--save: '" + same.encode() + b"' is what the run reads or writes its report to" in err,
          "the clash told: %r" % err)
    check(not os.path.exists(same), "the log made for the refused run removed")


def save_name_clash(folder, made):
    """Runs --follow MADE --save FOLDER: its exit status and standard error when it ends,
    None when it started saving under another name (its second was not MADE's), and then
    is stopped; a run that does neither within PATIENCE fails."""
    with tempfile.TemporaryFile() as err:  # outside FOLDER, which must stay empty
        tool = subprocess.Popen([TOOL, "--follow", made, "--save", folder],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + PATIENCE
        while tool.poll() is None and time.monotonic() < deadline:
            err.seek(0)
            if b"saving the input to" in err.read():
                tool.kill()
                tool.wait()
                return None
            time.sleep(0.02)
        if tool.poll() is None:
            tool.kill()
            tool.wait()
            check(False, "--follow %s --save %s hung" % (made, folder))
        err.seek(0)
        return tool.returncode, err.read()


def test_name_made_in_a_save_folder_that_is_the_followed_file(folder):
    """--follow waits for a file that --save FOLDER then makes: the log would read itself."""
    # The name has the tool's second in it: each try starts just after a second turns, and
    # one whose tool made its name in a later second (a loaded machine) is tried again.
    for _ in range(10):
        time.sleep(1 - time.time() % 1 + 0.01)
        made = os.path.join(folder, time.strftime("bootrom-console-%Y%m%d-%H%M%S.log"))
        ended = save_name_clash(folder, made)
        if ended is not None:
            break
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
    check(ended is not None, "the tool never made its name in the second it started")
    status, err = ended if ended is not None else (None, b"")
    check(status == 2, "refused with exit 2, not %s" % status)
    check(b"--save: '" + made.encode() + b"' is what the run reads" in err,
          "the clash told: %r" % err)
    check(os.listdir(folder) == [], "the file made removed: %s" % os.listdir(folder))


def test_merge_output_that_is_one_of_its_summaries(folder):
    summaries = []
    for name in ("a", "b"):
        capture = os.path.join(folder, name + ".log")
        write(capture, SAMPLE)
        summaries.append(os.path.join(folder, name + ".json"))
        check(run(["--summary", "json", "-o", summaries[-1], capture])[0] == 0, "summary " + name)
    kept = content(summaries[0])
    linked = os.path.join(folder, "link.json")
    os.symlink(summaries[0], linked)
    status, err = run(["--merge", "-o", linked] + summaries)
    check(status == 2 and b"is an input" in err, "refused: %s %r" % (status, err))
    check(content(summaries[0]) == kept, "the summary unchanged")


def test_full_disk_keeps_the_old_report(folder):
    """The new report does not fit: the old one stays whole, nothing else is left."""
    if os.geteuid() != 0:
        print("  skipped: mounting a tmpfs needs root")
        return
    small = os.path.join(folder, "small")
    os.mkdir(small)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small]).returncode:
        print("  skipped: no tmpfs")
        return
    try:
        capture = os.path.join(folder, "cap.log")
        write(capture, SAMPLE)  # a page of about 20 KiB
        report = os.path.join(small, "report.html")
        old = b"<!doctype html><p>yesterday's report</p>\n" * 200
        write(report, old)
        filler = os.path.join(small, "filler")
        with open(filler, "wb") as f:  # all but a little of the rest
            free = os.statvfs(small).f_bavail * os.statvfs(small).f_frsize
            f.write(b"\0" * max(0, free - 8192))
        status, err = run(["--report", "html", "-o", report, capture])
        check(status == 2, "trouble: exit %s" % status)
        check(b"cannot write the report to '" + report.encode() + b"': No space left on device"
              in err, "the reason told: %r" % err)
        check(content(report) == old, "the old report whole")
        check(sorted(os.listdir(small)) == ["filler", "report.html"],
              "no temporary left: %s" % os.listdir(small))
        os.remove(filler)
        status, err = run(["--report", "html", "-o", report, capture])
        check(status == 0 and content(report).startswith(b"<!DOCTYPE html"),
              "with room the report replaced: %s %r" % (status, err))
    finally:
        subprocess.run(["umount", small], check=False)


def test_ctrl_c_replaces_the_report_whole(folder):
    """Stopped while the port still sends: the report of what came, whole, its mode kept."""
    fifo = os.path.join(folder, "port.fifo")
    os.mkfifo(fifo)
    report = os.path.join(folder, "report.json")
    write(report, b"{}\n")
    os.chmod(report, 0o640)
    tool = subprocess.Popen([TOOL, "--report", "json", "-o", report, fifo],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with open(fifo, "wb") as port:
        port.write(SAMPLE)
        port.flush()
        time.sleep(0.5)
        tool.send_signal(signal.SIGINT)
        try:
            out, err = tool.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            tool.kill()
            out, err = tool.communicate()
            check(False, "Ctrl-C did not end the run")
    check(b"json report written to" in err, "the report told: %r" % err)
    try:
        records = json.loads(content(report))
        check(records["verdict"] == "succeeded", "the report of what came: %s" % records["verdict"])
    except ValueError as e:
        check(False, "the report is whole JSON: %s" % e)
    check(stat.S_IMODE(os.stat(report).st_mode) == 0o640, "the mode kept")
    check(sorted(os.listdir(folder)) == ["port.fifo", "report.json"],
          "no temporary left: %s" % os.listdir(folder))


def test_report_into_a_fifo(folder):
    """A FIFO cannot be renamed into: the report goes through it to whoever reads."""
    capture = os.path.join(folder, "cap.log")
    write(capture, SAMPLE)
    fifo = os.path.join(folder, "report.fifo")
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(content(fifo)), daemon=True)
    reader.start()
    status, err = run(["--report", "json", "-o", fifo, capture])
    reader.join(PATIENCE)
    check(status == 0, "exit %s %r" % (status, err))
    check(got and json.loads(got[0])["verdict"] == "succeeded", "the reader has the report")
    check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO is still one")
    check(sorted(os.listdir(folder)) == ["cap.log", "report.fifo"],
          "nothing else made: %s" % os.listdir(folder))


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
