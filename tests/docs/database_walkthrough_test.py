#!/usr/bin/python3
"""The analyst's walk-through of "The fleet in a database" (docs/bootrom-classify.md) run as
written: every shell block of that section, in order, on a small fleet of six engines over
four days with one bad day (a file failing 40 % of its uploads on 2026-12-23) and one engine
whose last visit failed. The bad day must head the files-by-day query, the failing engine
the engines' query; and the uploads read into pandas give the same bad day. The section's
Python block runs too, on the CSV the shell blocks wrote: the bad day heads the files by
day read with pandas.read_csv, and its file the rise against the days before.

    database_walkthrough_test.py BOOTROM_CLASSIFY PAGE
"""
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

TOOL, PAGE = sys.argv[1], sys.argv[2]
SECTION = "## The fleet in a database"
DAYS = ["2026-12-21", "2026-12-22", "2026-12-23", "2026-12-24"]
BAD_DAY, BAD_FILE, BAD_ENGINE = "2026-12-23", "/fw/panel/ui.bin", "ENG-0003"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def visit(engine, day, session):
    """A visit of two sessions; on the bad day 2 of every 5 uploads of the panel file fail,
    and the failing engine's last session fails on the last day."""
    lines = []
    second = 0
    for s in range(2):
        def stamp(text):
            nonlocal second
            second += 1
            lines.append("%sT%02d:%02d:%02d.000Z %s" % (day, 8 + engine, second // 60,
                                                        second % 60, text))
        stamp("DLM,Download Mode Version 3.14")
        stamp("DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>")
        for path in ("/fw/main.bin", BAD_FILE):
            stamp("DLM,///Upload '%s'. Do not cut power.///" % path)
            fails = (path == BAD_FILE and day == BAD_DAY and (engine + s) % 5 < 2) or (
                path == BAD_FILE and "ENG-%04d" % engine == BAD_ENGINE and day == DAYS[-1]
                and s == 1)
            stamp(("DLM,[%s /Upload] NG!" % path) if fails else
                  ("DLM,[%s] Upgrading complete" % path.rsplit("/", 1)[-1]))
    return "visit %d %s %d\n" % (engine, day, session) + "\n".join(lines) + "\n"


def make_fleet(place):
    for engine in range(1, 7):
        for day in DAYS:
            text = visit(engine, day, 0)
            folder = os.path.join(place, "fleet", "ENG-%04d" % engine, day)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "visit-0930.log"), "w") as f:
                f.write(text)
            flat = os.path.join(place, "captures", day)
            os.makedirs(flat, exist_ok=True)
            with open(os.path.join(flat, "ENG-%04d-0930.log" % engine), "w") as f:
                f.write(text)


def fenced():
    """(language, text) of each fenced block of the section, in order."""
    text = open(PAGE, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.index("\n## ", start + 1)
    return re.findall(r"^```(\w*)\n(.*?)^```", text[start:end], re.S | re.M)


def blocks():
    return [body for language, body in fenced() if language == ""]


def main():
    place = tempfile.mkdtemp(prefix="bootrom-walkthrough-")
    make_fleet(place)
    shell_env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(TOOL)) + ":" +
                     os.environ["PATH"])
    outputs = []
    for block in blocks():
        # A summary of a fleet with failed downloads ends with 3, as documented.
        run = subprocess.run(["sh", "-c", block], cwd=place, env=shell_env,
                             capture_output=True, text=True)
        trouble = [line for line in run.stderr.splitlines()
                   if "rror" in line or "cannot" in line or "not found" in line]
        check(run.returncode in (0, 3) and not trouble,
              "runs: %s (%s)" % (block.splitlines()[0], run.stderr.strip()))
        outputs.append(run.stdout)
    by_day = next(o for b, o in zip(blocks(), outputs) if "unixepoch') AS day" in b)
    first = by_day.splitlines()[1].split("|")
    check(first[:2] == [BAD_DAY, BAD_FILE], "the bad day heads files by day: %s" % first)
    engines = next(o for b, o in zip(blocks(), outputs) if "c.engine" in b)
    check(engines.splitlines()[1].split("|")[:2] == [BAD_ENGINE, "failed"],
          "the failing engine heads the engines: %s" % engines.splitlines()[1])
    check(os.path.getsize(os.path.join(place, "fleet.html")) > 0, "the page was written")
    compared = next(o for b, o in zip(blocks(), outputs) if "--summary --baseline" in b)
    rises = [line for line in compared.splitlines()
             if line.startswith("  " + BAD_FILE) and "points" in line]
    check(len(rises) == 1 and "+" in rises[0], "the bad file rises against the baseline: %s" % rises)

    # The section's notebook cells, run where the shell blocks wrote their CSV.
    import contextlib
    import io
    printed = io.StringIO()
    cwd = os.getcwd()
    os.chdir(place)
    try:
        with contextlib.redirect_stdout(printed):
            for language, body in fenced():
                if language == "python":
                    exec(compile(body, "walkthrough", "exec"), {})
    finally:
        os.chdir(cwd)
    said = printed.getvalue().splitlines()
    check(len(said) == 2 and said[0].split()[:2] == [BAD_DAY, BAD_FILE],
          "read_csv finds the bad day: %s" % said)
    check(len(said) == 2 and said[1].split()[0] == BAD_FILE and float(said[1].split()[1]) > 0.1,
          "the bad file's rise heads the baseline CSV: %s" % said)

    # The engines table: the failing engine first, the same from the database and from the
    # captures; the bad day as a period; the failing engine's last day alone.
    def engines_table(text):
        return text[text.index("Engines, worst first"):].split("\n\n")[0]
    summary = next(o for b, o in zip(blocks(), outputs)
                   if b.startswith("bootrom-classify --summary --db fleet.sqlite ") and
                   "--since" not in b)
    table = engines_table(summary).splitlines()
    check(table[2].split()[:2] == [BAD_ENGINE, "failed"], "the failing engine heads: %s" % table[2])
    check(engines_table(summary) in open(PAGE, encoding="utf-8").read().replace("\n    ", "\n"),
          "the engines table is the one the docs show")
    with open(os.path.join(place, "from-captures.txt")) as f:
        check(engines_table(f.read()) == engines_table(summary),
              "the same engines table from the captures")
    bad_day = next(o for b, o in zip(blocks(), outputs) if "--until 2026-12-23" in b)
    check("not counted: 0 sessions with no dated start, 36 that began outside the period"
          in bad_day, "the bad day's summary says what it left out")
    with open(os.path.join(place, "eng-0003.json")) as f:
        one = json.load(f)
    check(one["exit_status"] == 3 and one["totals"]["captures"] == 1 and
          [e["engine"] for e in one["engines"]] == [BAD_ENGINE] and
          one["period"]["since"] == "2026-12-24T00:00:00.000Z",
          "the failing engine's last day alone: %s" % one["totals"])

    # The notebook of docs/python.md, the same way.
    import pandas as pd
    connection = sqlite3.connect(os.path.join(place, "fleet.sqlite"))
    uploads = pd.read_sql(
        "SELECT u.path, u.outcome, s.start_epoch FROM uploads u JOIN sessions s "
        "ON s.capture_id = u.capture_id AND s.number = u.session "
        "WHERE s.start_kind = 'dated'", connection)
    connection.close()
    uploads["day"] = pd.to_datetime(uploads["start_epoch"], unit="s", utc=True).dt.date.astype(str)
    uploads["failed"] = uploads["outcome"] == "failed"
    rate = uploads.pivot_table(index="path", columns="day", values="failed", aggfunc="mean")
    counts = uploads.pivot_table(index="path", columns="day", values="failed", aggfunc="size")
    check(rate.stack().idxmax() == (BAD_FILE, BAD_DAY), "pandas finds the bad day too")
    check(counts.loc[BAD_FILE, BAD_DAY] == 12, "out of 12 uploads, as the page says")
    subprocess.run(["rm", "-rf", place])
    print("%d failed" % len(failures))
    return len(failures)


if __name__ == "__main__":
    sys.exit(main())
