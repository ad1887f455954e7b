#!/usr/bin/python3
"""The notebook of docs/python.md ("The fleet's database in a notebook") run as a doctest,
as written, on a database that bootrom.fleet --db makes on a local Dask cluster (two worker
processes on 127.0.0.1) of the walk-through's fleet: six engines over four days, one bad
day. The page's outputs (the bad day, out of how many uploads) must come out.

    python_notebook_test.py BOOTROM_CLASSIFY PYTHON_PAGE
"""
import doctest
import os
import re
import subprocess
import sys
import tempfile

TOOL, PAGE = sys.argv[1], sys.argv[2]
SECTION = "### The fleet's database in a notebook"
HERE = os.path.dirname(os.path.abspath(__file__))


def notebook():
    text = open(PAGE, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.index("\n## ", start)
    return re.findall(r"```python\n(.*?)```", text[start:end], re.S)


def main():
    # The walk-through's fleet, made by its own code (its arguments: the tool, a page).
    sys.argv = [sys.argv[0], TOOL, PAGE]
    sys.path.insert(0, HERE)
    import database_walkthrough_test as walkthrough
    place = tempfile.mkdtemp(prefix="bootrom-notebook-")
    try:
        walkthrough.make_fleet(place)
        made = subprocess.run(
            ["/usr/bin/python3", "-m", "bootrom.fleet", "--workers", "2", "--db",
             "fleet.sqlite", "fleet/"], cwd=place, capture_output=True, text=True,
            env=dict(os.environ, BOOTROM_CLASSIFY=TOOL))
        print(made.stderr.strip())
        if made.returncode != 0:
            print("FAIL bootrom.fleet --db made no database")
            return 1
        blocks = notebook()
        if not blocks:
            print("FAIL the page shows no notebook")
            return 1
        os.chdir(place)
        failed = 0
        for block in blocks:
            test = doctest.DocTestParser().get_doctest(block, {}, SECTION, PAGE, 0)
            runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
            runner.run(test)
            failed += runner.failures
            print("%s %d examples" % ("FAIL" if runner.failures else "ok  ", runner.tries))
        return 1 if failed else 0
    finally:
        subprocess.run(["rm", "-rf", place])


if __name__ == "__main__":
    sys.exit(main())
