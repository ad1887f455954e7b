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


def test_with_until_verdict_it_ends_on_its_own_as_the_tool_does():
    # The pipe stays open after the download, as a console's does: both end by the rule.
    data = console_captures()[0].read_bytes()
    options = ["--until-verdict", "--settle", "300ms"]
    tool = subprocess.Popen([TOOL, "--report", "json", *options, "-"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    tool.stdin.write(data)
    tool.stdin.flush()
    out = tool.stdout.read()
    tool.wait(30)
    tool.stdin.close()
    live = bootrom.LiveReport(until_verdict=True, settle=0.3)
    live.feed(data)
    for _ in range(2000):
        if live.over:
            break
        time.sleep(0.005)
    assert live.over and not live.closed
    live.feed(b"DLM,///Upload '/fw/late.bin'. Do not cut power.///\n")  # dropped: ended
    assert live.close().report("json") == out
    assert live.exit_status == tool.returncode == 0
