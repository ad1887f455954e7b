#!/usr/bin/env python3
"""Runs bootrom-classify --report junit as a CI job meets it and reads the result as a CI
server does: the document against a JUnit XML schema (junit.xsd beside this file), read
with junitparser, each test case set beside the JSON report of the same run; the
session's console lines in system-out (from a file, a .gz, and not from a pipe); hostile
texts kept visible and the XML well-formed; the same bytes with --jobs 1 and --jobs 3;
-o FILE. pytest's own junitxml output is checked against the same schema and read by the
same code, so that the schema and the reader are those of a real producer.

    junit_report_test.py BOOTROM_CLASSIFY JUNIT_XSD SAMPLE_CAPTURE WORKDIR
"""
import gzip
import json
import os
import shutil
import subprocess
import sys

import junitparser
from lxml import etree

BANNER = "DLM,Download Mode Version 3.14\n"


def upload(path):
    return "DLM,///Upload '%s'. Do not cut power.///\n" % path


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)


def run(program, args, stdin=None):
    return subprocess.run([program] + args, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, LANG="C.UTF-8"))


def valid(schema, document, what):
    try:
        tree = etree.fromstring(document)
    except etree.XMLSyntaxError as e:
        check(False, "%s is not well-formed XML: %s" % (what, e))
        return False
    ok = schema.validate(tree)
    check(ok, "%s does not match the JUnit schema: %s" % (what, schema.error_log))
    return ok


def results(path):
    """What a CI server shows: per suite its name and counts, per case its name and the
    kind of its result ("passed", "failure", "error", "skipped")."""
    xml = junitparser.JUnitXml.fromfile(path)
    suites = []
    for suite in xml:
        cases = []
        for case in suite:
            kinds = [type(r).__name__.lower() for r in case.result]
            cases.append((case.name, kinds[0] if kinds else "passed",
                          [r.message for r in case.result]))
        suites.append({"name": suite.name, "tests": suite.tests, "failures": suite.failures,
                       "errors": suite.errors, "cases": cases,
                       "system_out": suite._elem.findtext("system-out") or ""})
    return suites


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    return path


def check_pytest_output(schema, work):
    """pytest's junitxml of a pass, a failure, an error and a skip."""
    tests = write(os.path.join(work, "test_sample.py"),
                  "import pytest\n"
                  "def test_passes(): pass\n"
                  "def test_fails(): assert 1 == 2\n"
                  "def test_skips(): pytest.skip('not here')\n"
                  "@pytest.fixture\n"
                  "def broken(): raise RuntimeError('fixture')\n"
                  "def test_errors(broken): pass\n")
    out = os.path.join(work, "pytest.xml")
    subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                    "--junitxml=" + out, tests], cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(out, "rb") as f:
        valid(schema, f.read(), "pytest's junitxml")
    kinds = {name: kind for suite in results(out) for name, kind, _ in suite["cases"]}
    check(kinds == {"test_passes": "passed", "test_fails": "failure", "test_skips": "skipped",
                    "test_errors": "error"}, "pytest's results read as %r" % kinds)


def check_against_json(program, schema, inputs, work):
    """Every session a suite, every file a case whose result is its outcome."""
    got = run(program, ["--report", "junit"] + inputs)
    check(got.returncode == 3, "junit exit status %d, not 3 (a failed last download)"
          % got.returncode)
    path = write(os.path.join(work, "report.xml"), got.stdout)
    valid(schema, got.stdout, "the junit report")
    report = json.loads(run(program, ["--report", "json"] + inputs).stdout)
    suites = results(path)
    sessions = report["sessions"]
    named = [s for s in suites if ", session " in s["name"]]
    check(len(named) == len(sessions), "%d session suites for %d sessions"
          % (len(named), len(sessions)))
    kind_of = {"ok": "passed", "failed": "failure", "incomplete": "error"}
    for suite, session in zip(named, sessions):
        expected = [(f["path"], kind_of[f["outcome"]]) for f in session["files"]]
        if not expected:
            expected = [("(no file written)", "error")]
        # A name from the capture is compared where the two forms write it alike.
        cases = [(name if path.isprintable() and path.isascii() else path, kind)
                 for (name, kind, _), (path, _) in zip(suite["cases"], expected)]
        check(cases == expected, "%s: cases %r, files %r" % (suite["name"], cases, expected))
        check(suite["tests"] == len(expected), "%s: tests=%d" % (suite["name"], suite["tests"]))
        check(suite["failures"] == sum(k == "failure" for _, k in expected) and
              suite["errors"] == sum(k == "error" for _, k in expected),
              "%s: counts %d/%d" % (suite["name"], suite["failures"], suite["errors"]))
    return suites


def main():
    program, xsd, sample, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    schema = etree.XMLSchema(etree.parse(xsd))
    check_pytest_output(schema, work)

    with open(sample, "rb") as f:
        sample_bytes = f.read()
    failed = write(os.path.join(work, "failed.log"),
                   BANNER + upload("/fw/a.bin") + "some console chatter\n"
                   "DLM,[/fw/a.bin /Upload] NG!\n")
    cut_off = write(os.path.join(work, "cut-off.log"),
                    BANNER + upload("/fw/b.bin") + "DLM,[b.bin] 50%\n" + BANNER)
    nothing = write(os.path.join(work, "nothing.log"), "no boot ROM here\n")
    # Markup, C0 controls XML cannot carry, an escape sequence and bytes that are not UTF-8,
    # in a path, a progress text and a line of chatter.
    hostile_path = b"/fw/<x>&\"'\x01\x1b]0;t\x07\xff.bin"
    hostile = write(os.path.join(work, "hostile.log"),
                    BANNER.encode() + b"DLM,///Upload '" + hostile_path +
                    b"'. Do not cut power.///\n" + b"chatter \x00\x02\x0b\x1f\xfe end\n" +
                    b"DLM,[" + hostile_path + b" /Upload] NG!\n")
    packed = os.path.join(work, "sample.log.gz")
    with gzip.open(packed, "wb") as f:
        f.write(sample_bytes)

    suites = check_against_json(program, schema, [failed, cut_off, packed, hostile, nothing],
                                work)
    by_name = {s["name"]: s for s in suites}
    first = by_name.get(failed + ", session 1", {})
    check(first.get("cases", [(None, None, [""])])[0][2] == ["failed (line 4)"],
          "the failure's message is its last text: %r" % first.get("cases"))
    check("lines 1-4 of " + failed + ":\n" + BANNER + upload("/fw/a.bin") +
          "some console chatter\n" in first.get("system_out", ""),
          "system-out holds the session's lines: %r" % first.get("system_out"))
    zipped = by_name.get(packed + ", session 1", {})
    check("DLM,[main.bin] 35%\n" in zipped.get("system_out", ""),
          "system-out of a .gz input holds its lines: %r" % zipped.get("system_out"))
    cut = by_name.get(cut_off + ", session 1", {})
    check(cut.get("cases", [(0, 0, [""])])[0][2] == ["cut off before it was written whole: 50% (line 3)"],
          "a cut-off file says so: %r" % cut.get("cases"))
    check(nothing in by_name and by_name[nothing]["errors"] == 1,
          "an input without a download session is an error: %r" % by_name.get(nothing))
    shown = by_name.get(hostile + ", session 1", {})
    text = shown.get("system_out", "")
    check("chatter \\x00\\x02\\x0b\\x1f\\xfe end" in text,
          "controls and bad bytes stay visible in system-out: %r" % text)
    # The console mode removes the escape sequence, as from every line.
    check(any(name == "/fw/<x>&\"'\\x01\\xff.bin" for name, _, _
              in shown.get("cases", [])), "the hostile path is shown escaped: %r"
          % shown.get("cases"))

    # A pipe is not read again: system-out says so, and names the lines.
    piped = run(program, ["--report", "junit"], stdin=sample_bytes)
    valid(schema, piped.stdout, "the junit report of a pipe")
    check(b"are not kept: they are lines 2-24 of (standard input)" in piped.stdout,
          "a pipe's system-out says its lines are not kept: %r" % piped.stdout[-400:])

    # Many sessions (their suites spilled as they end): the same bytes for any --jobs.
    many = write(os.path.join(work, "many.log"), sample_bytes * 3000)
    one = run(program, ["--report", "junit", "--jobs", "1", many])
    three = run(program, ["--report", "junit", "--jobs", "3", many])
    check(one.returncode == three.returncode == 0 and one.stdout == three.stdout,
          "--jobs 3 differs from --jobs 1")
    check(one.stdout.count(b"<testsuite ") == 3000, "3000 suites")
    valid(schema, one.stdout, "the junit report of 3000 sessions")

    # -o FILE, and the message that says where it went.
    target = os.path.join(work, "out.xml")
    written = run(program, ["--report", "junit", "-o", target, failed])
    check(written.returncode == 3 and written.stdout == b"", "-o: status %d, stdout %r"
          % (written.returncode, written.stdout))
    check(b"junit report written to" in written.stderr, "-o says so: %r" % written.stderr)
    with open(target, "rb") as f:
        valid(schema, f.read(), "the junit report written with -o")

    refused = run(program, ["--summary", "junit", failed])
    check(refused.returncode == 2 and b"'junit' is not text, json, html or csv" in refused.stderr,
          "--summary junit is refused: %d %r" % (refused.returncode, refused.stderr))

    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
