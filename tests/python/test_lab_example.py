"""The station test of docs/python.md, run as written against a socat pty pair that
plays a download: a good one passes, a failed one fails the test as soon as the settle
time has passed after the console stopped, not at the deadline."""

import json
import re
import subprocess
import threading
import time
from pathlib import Path

import pytest
import serial  # Debian: python3-serial

import bootrom
from conftest import EXAMPLES, SAMPLE

DOCS = Path(__file__).resolve().parents[2] / "docs" / "python.md"
FAILED = EXAMPLES / "captures" / "report" / "upload-never-recovered.log"


def docs_example():
    """The function of the docs' station test, from its own section."""
    text = DOCS.read_text()
    section = text[text.index("## The report as bytes arrive"):]
    code = re.search(r"```python\n(.*?)```", section, re.S)[1]
    scope = {}
    exec(compile(code, str(DOCS), "exec"), scope)  # pylint: disable=exec-used
    return scope["test_station_download"]


def play(capture, tmp_path):
    """A pty pair whose far end writes `capture` (a path, or bytes) line by line and then
    stays open, as an engine's console does after its last line: the near end's name, and
    the function that ends it all."""
    chunked = not isinstance(capture, bytes)
    content = capture.read_bytes() if chunked else capture
    near, far = tmp_path / "ttyNear", tmp_path / "ttyFar"
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={near}",
                              f"pty,raw,echo=0,link={far}"])
    while not (near.exists() and far.exists()):
        time.sleep(0.01)
    done = threading.Event()

    def engine():
        with serial.Serial(str(far), 115200) as port:
            time.sleep(0.2)  # the station opens its end first
            # A capture line by line, as an engine writes; bytes in one write, so that
            # no stall of a loaded machine can look like the console's silence.
            for line in content.splitlines(keepends=True) if chunked else [content]:
                port.write(line)
                time.sleep(0.002)
            done.wait()

    writer = threading.Thread(target=engine)
    writer.start()
    return str(near), lambda: (done.set(), writer.join(), socat.terminate(), socat.wait())


@pytest.fixture
def short_deadline(monkeypatch):
    """The docs' deadline cut to one that a wait for it would still show, so that a run
    that waits it out ends as "timeout" and fails the assertion on `ended_by`."""
    watch = bootrom.watch_serial
    monkeypatch.setattr(bootrom, "watch_serial",
                        lambda *a, **k: watch(*a, **{**k, "timeout": 30, "settle": 2}))


def test_good_download_passes(tmp_path, short_deadline):
    port, stop = play(SAMPLE, tmp_path)
    try:
        docs_example()(port, tmp_path)
    finally:
        stop()
    junit = (tmp_path / "report.xml").read_bytes()
    assert b"<testsuites" in junit and b'failures="0"' in junit


def test_failed_download_fails_after_settling(tmp_path, short_deadline):
    port, stop = play(FAILED, tmp_path)
    try:
        with pytest.raises(AssertionError) as failure:
            docs_example()(port, tmp_path)
    finally:
        stop()
    # Failed on the verdict, not on the read having waited out its deadline.
    assert "early" not in str(failure.value)
    assert "failed" in str(failure.value)


def test_watch_ends_on_timeout_and_keeps_what_came(tmp_path):
    # Cut in the middle of an upload: not over, however long it is waited for.
    lines = SAMPLE.read_bytes().splitlines(keepends=True)
    cut = next(i for i, line in enumerate(lines) if b"35%" in line) + 1
    port, stop = play(b"".join(lines[:cut]), tmp_path)
    try:
        live = bootrom.watch_serial(port, timeout=1.5, settle=0.5)
    finally:
        stop()
    assert live.ended_by == "timeout" and live.closed
    report = json.loads(live.report("json"))
    assert report["time_limit"] and report["verdict"] != "succeeded"
    assert live.records and live.exit_status != 0


def test_watch_port_that_does_not_exist(tmp_path):
    with pytest.raises(serial.SerialException):
        bootrom.watch_serial(str(tmp_path / "no-such-tty"), timeout=1)
