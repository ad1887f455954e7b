"""bootrom.LiveReport: the tool's report of bytes fed as they arrive, byte for byte the
tool's own on a pipe, in every form, whatever the pieces."""

import os
import random
import time
import subprocess

import pytest

import bootrom
from conftest import TOOL, console_captures

FORMS = ("text", "json", "html", "junit")


def tool_on_pipe(data, form):
    """The tool's report of `data` written into its standard input through a pipe."""
    tool = subprocess.Popen([TOOL, "--report", form, "-"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = tool.communicate(data)
    return out, tool.returncode


def fed_in_pieces(data, seed):
    live = bootrom.LiveReport()
    rng = random.Random(seed)
    at = 0
    while at < len(data):
        size = rng.choice((1, 2, 7, 100, 4096, 70000))
        live.feed(data[at:at + size])
        at += size
    return live.close()


@pytest.mark.parametrize("capture", console_captures(), ids=lambda p: p.name)
def test_every_form_is_the_tools_on_a_pipe(capture):
    data = capture.read_bytes()
    live = fed_in_pieces(data, seed=capture.name)
    for form in FORMS:
        out, status = tool_on_pipe(data, form)
        assert live.report(form) == out, form
        assert live.exit_status == status


def test_state_while_fed_and_after():
    data = (console_captures()[0]).read_bytes()
    live = bootrom.LiveReport()
    half = data.rfind(b"\n", 0, len(data) // 2) + 1
    live.feed(data[:half])
    # The state follows the bytes: wait until the run has read what was fed.
    for _ in range(2000):
        if live.bytes_read == half:
            break
        time.sleep(0.005)
    assert live.bytes_read == half
    assert live.records and all(r.line is not None for r in live.records)
    with pytest.raises(ValueError, match="close"):
        live.report("json")
    live.feed(data[half:])
    live.close()
    assert len(live.records) == len(bootrom.classify_file(console_captures()[0]))
    live.close()  # again: nothing
    with pytest.raises(ValueError, match="closed"):
        live.feed(b"more\n")
    with pytest.raises(ValueError, match="not a report form"):
        live.report("csv")


def test_nothing_fed_and_not_text():
    empty = bootrom.LiveReport().close()
    out, status = tool_on_pipe(b"", "json")
    assert (empty.report("json"), empty.exit_status) == (out, status)
    binary = bytes(range(256)) * 40
    live = fed_in_pieces(binary, seed=1)
    for form in FORMS:
        assert live.report(form) == tool_on_pipe(binary, form)[0], form


def test_dropped_without_close_ends_its_runs():
    # A report given up mid-download must not leave threads waiting on their pipes.
    def threads():
        return len(os.listdir("/proc/self/task"))
    before = threads()
    live = bootrom.LiveReport()
    live.feed(b"[12:00:00] some line\n")
    assert threads() > before
    del live
    assert threads() == before


def tool_on_open_pipe(data, form, options):
    """The tool's report of `data` on a pipe that stays open after it, as a console's does,
    until the tool's run ends on its own."""
    tool = subprocess.Popen([TOOL, "--report", form, *options, "-"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    tool.stdin.write(data)
    tool.stdin.flush()
    out = tool.stdout.read()
    tool.wait(30)
    tool.stdin.close()
    return out, tool.returncode


def ended_on_its_own(live):
    for _ in range(2000):
        if live.over:
            break
        time.sleep(0.005)
    return live.over and not live.closed


CUT = b"".join(console_captures()[0].read_bytes().splitlines(keepends=True)[:12])


@pytest.mark.parametrize("data, options, kwargs", [
    # Over by the rule: every form ends at its verdict.
    (console_captures()[0].read_bytes(), ["--until-verdict", "--settle", "300ms"],
     {"until_verdict": True, "settle": 0.3}),
    # Cut mid-download: every form marks the same time limit.
    (CUT, ["--until-verdict", "--timeout", "700ms"], {"until_verdict": True, "timeout": 0.7}),
], ids=["verdict", "timeout"])
def test_ending_on_its_own_every_form_is_the_tools(data, options, kwargs):
    live = bootrom.LiveReport(**kwargs)
    live.feed(data)
    assert ended_on_its_own(live)
    live.feed(b"DLM,///Upload '/fw/late.bin'. Do not cut power.///\n")  # dropped: ended
    live.close()
    for form in FORMS:
        out, status = tool_on_open_pipe(data, form, options)
        assert live.report(form) == out, form
        assert live.exit_status == status


def test_one_reports_end_leaves_another_reading():
    # Two live reports in one process: the first's end by its verdict must not cut the
    # second short while it waits for the rest of its download.
    data = console_captures()[0].read_bytes()
    half = data.rfind(b"\n", 0, len(data) // 2) + 1
    waiting = bootrom.LiveReport(until_verdict=True, settle=0.3)
    waiting.feed(data[:half])
    ending = bootrom.LiveReport(until_verdict=True, settle=0.3)
    ending.feed(data)
    assert ended_on_its_own(ending)
    time.sleep(0.3)
    assert not waiting.over
    waiting.feed(data[half:])
    assert ended_on_its_own(waiting)
    whole, status = tool_on_open_pipe(data, "json", ["--until-verdict", "--settle", "300ms"])
    assert waiting.close().report("json") == ending.close().report("json") == whole
    assert waiting.exit_status == status == 0
