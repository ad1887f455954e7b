#!/usr/bin/python3
"""bootrom-classify --db as a user meets it, on real SQLite files: Ctrl-C in the middle of
an ingest, a disk that fills up (a small tmpfs), two ingests of one database at once, and a
killed ingest. Each leaves the database whole and as it was before the batch it stopped.

    fleet_database_program_test.py BOOTROM_CLASSIFY
"""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

TOOL = sys.argv[1]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def capture(serial, files=3, failing=False):
    """A capture of one session whose uploads each succeed, or the last fails."""
    lines = ["visit %d" % serial, "DLM,Download Mode Version 3.14",
             "DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>"]
    for n in range(files):
        path = "/fw/part-%d-%d.bin" % (serial, n)
        lines.append("DLM,///Upload '%s'. Do not cut power.///" % path)
        if failing and n == files - 1:
            lines.append("DLM,[%s /Upload] NG!" % path)
        else:
            tag = path.rsplit("/", 1)[-1]
            lines += ["DLM,[%s] 50%%" % tag, "DLM,[%s] Upgrading complete" % tag]
    return ("\n".join(lines) + "\n").encode()


def folder_of(place, name, count, files=3, first=0):
    folder = os.path.join(place, name)
    os.makedirs(folder)
    for i in range(first, first + count):
        with open(os.path.join(folder, "visit-%04d.log" % i), "wb") as f:
            f.write(capture(i, files, failing=i % 3 == 0))
    return folder


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True)


def rows(db, query):
    connection = sqlite3.connect(db, timeout=60)
    try:
        return connection.execute(query).fetchall()
    finally:
        connection.close()


def whole(db):
    return rows(db, "PRAGMA integrity_check") == [("ok",)]


def summary(db):
    return run("--summary", "json", "--db", db).stdout


def test_ctrl_c_leaves_the_database_as_it_was(place):
    db = os.path.join(place, "fleet.sqlite")
    first = folder_of(place, "first", 2)
    check(run("--db", db, "-r", first).returncode == 0, "the first ingest")
    before = summary(db)
    later = folder_of(place, "later", 3, first=10)
    fifo = os.path.join(place, "console.fifo")
    os.mkfifo(fifo)
    writer = os.open(fifo, os.O_RDWR)  # held open: the tool waits for more of it
    os.write(writer, capture(99))
    names = sorted(os.path.join(later, n) for n in os.listdir(later))
    tool = subprocess.Popen([TOOL, "--db", db, *names, fifo], stderr=subprocess.PIPE)
    time.sleep(1.0)
    tool.send_signal(signal.SIGINT)
    err = tool.communicate(timeout=30)[1].decode()
    os.close(writer)
    check(tool.returncode == 2, "a stopped ingest ends with 2 (got %d)" % tool.returncode)
    check("were not added" in err, "it says what it did not add: " + err.strip())
    check(whole(db) and summary(db) == before, "the database is as it was before the batch")
    again = run("--db", db, "-r", later)
    check(again.returncode == 0 and b"3 captures added" in again.stderr,
          "the next ingest adds them: " + again.stderr.decode().strip())


def test_a_full_disk_leaves_the_database_as_it_was(place):
    small = os.path.join(place, "small")
    os.makedirs(small)
    if os.geteuid() != 0 or subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=192k", "tmpfs", small]).returncode != 0:
        check(False, "a small tmpfs could be mounted (run as root)")
        return
    try:
        db = os.path.join(small, "fleet.sqlite")
        check(run("--db", db, "-r", folder_of(place, "first", 1)).returncode == 0, "a first ingest")
        before = summary(db)
        big = folder_of(place, "big", 40, files=40, first=100)
        full = run("--db", db, "-r", big)
        err = full.stderr.decode()
        check(full.returncode == 2, "a full disk ends the ingest with 2 (got %d)" % full.returncode)
        check("full" in err and "the batch it was writing was not added" in err,
              "it says the disk is full: " + err.strip().splitlines()[-1])
        check(whole(db), "the database is whole")
        check(summary(db) == before, "and holds what it held")
    finally:
        subprocess.run(["umount", small], check=False)


def test_two_ingests_at_once_wait_for_each_other(place):
    db = os.path.join(place, "fleet.sqlite")
    a = folder_of(place, "a", 150, first=0)
    b = folder_of(place, "b", 150, first=1000)
    results = [None, None]

    def ingest(i, folder):
        results[i] = run("--db", db, "--jobs", "1", "-r", folder)

    threads = [threading.Thread(target=ingest, args=(i, f)) for i, f in enumerate((a, b))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result in results:
        check(result.returncode == 0, "each ingest succeeds: " + result.stderr.decode().strip())
    check(whole(db), "the database is whole")
    both = run("--summary", "json", "-r", a, "-r", b).stdout
    check(summary(db) == both, "it holds both folders, as their summary says")


def test_a_killed_ingest_loses_at_most_its_batch(place):
    db = os.path.join(place, "fleet.sqlite")
    total = 3000
    many = folder_of(place, "many", total, files=6)
    tool = subprocess.Popen([TOOL, "--db", db, "--jobs", "1", "-r", many],
                            stderr=subprocess.DEVNULL)
    held = 0
    while tool.poll() is None and held == 0:
        time.sleep(0.02)
        if os.path.exists(db) and rows(db, "SELECT count(*) FROM sqlite_master "
                                           "WHERE name = 'captures'")[0][0]:
            held = rows(db, "SELECT count(*) FROM captures")[0][0]
    tool.kill()
    tool.wait()
    check(whole(db), "a killed ingest leaves the database whole")
    held = rows(db, "SELECT count(*) FROM captures")[0][0]
    # Batches of 64 first, then of 512.
    check((held == 0 or (held - 64) % 512 == 0) and held < total,
          "whole batches only, killed midway (%d captures)" % held)
    again = run("--db", db, "-r", many)
    check(again.returncode == 0, "the next ingest completes it")
    check(summary(db) == run("--summary", "json", "-r", many).stdout,
          "and the database then holds the folder")


def main():
    tests = [(name, test) for name, test in globals().items() if name.startswith("test_")]
    for name, test in tests:
        print(name)
        place = tempfile.mkdtemp(prefix="bootrom-db-%s-" % name[5:])
        try:
            test(place)
        except Exception as e:  # a broken case fails, the others still run
            check(False, "%s: %r" % (name, e))
        finally:
            shutil.rmtree(place, ignore_errors=True)
    print("%d failed" % len(failures))
    return len(failures)


if __name__ == "__main__":
    sys.exit(main())
