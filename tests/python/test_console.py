"""bootrom.Console: fed in any split, the records of the whole; those the tool gives the same
bytes as a file; each line handed on as soon as it is complete."""

import random

import pytest

import bootrom
from conftest import as_tool_record, console_captures, tool_records

SPLITS = [1, 2, 3, 7, 64, 4096]


def fed(data, pieces, **settings):
    """The records of a Console fed `data` in `pieces` (a list of piece sizes, repeated)."""
    console = bootrom.Console(**settings)
    records, at, i = [], 0, 0
    while at < len(data):
        records += console.feed(data[at:at + pieces[i % len(pieces)]])
        at += pieces[i % len(pieces)]
        i += 1
    return records + console.close(), console.problems


def random_pieces(seed):
    rng = random.Random(seed)
    return [rng.choice([1, 1, 2, 5, 17, 300]) for _ in range(97)]


# Stamps of several forms, progress redrawn with CRs (stamped and not), colours, a CSI
# cut by a CR, backspaces after a CR, an OSC title, a UTF-8 mark in the middle, chatter.
TRICKY = b"".join([
    b"BOOT ROM 2.7.1\r\n",
    b"2026-12-22T10:00:01.123Z DLM,------------ Download Mode ------------\n",
    b"[   12.345678] DLM,<<<<<<<<<<<<<<<< download-shell >>>>>>>>>>>>>>>>\n",
    b"10:00:02.500 DLM,[BOOTROM] 10%\rDLM,[BOOTROM] 50%\r10:00:03.000 DLM,[BOOTROM] Verify OK\r\n",
    b"\x1b[1mDLM,[main.bin] 35%\x1b[0m\r\x1b[2KDLM,[main.bin] 70%\rDLM,[main.bin] OK\n",
    b"DLM,[x.bin] 5%\x1b[1\r2mDLM,[x.bin] 9%\r\x08DLM,[x.bin] OK\n",
    b"\x1b]0;tio /dev/ttyUSB0\x07DLM,DEEPSLEEP IN\r\n",
    b"DLM,[ui.bin] \xef\xbb\xbfOK\nEXT,+++ REBOOT +++",
])


def test_random_splits_give_the_whole_on_a_tricky_console():
    whole, _ = fed(TRICKY, [len(TRICKY)])
    assert len(whole) >= 10
    for seed in range(40):
        assert fed(TRICKY, random_pieces(seed))[0] == whole, seed
    for size in SPLITS:
        assert fed(TRICKY, [size])[0] == whole, size


@pytest.mark.parametrize("path", [p for p in console_captures() if p.suffix != ".gz"],
                         ids=lambda p: p.name)
def test_samples_in_any_split_equal_the_tool_on_the_file(path):
    data = path.read_bytes()
    whole, problems = fed(data, [len(data)])
    assert [as_tool_record(r) for r in whole] == tool_records(path)
    assert problems == []
    for pieces in ([1], [3], random_pieces(len(data))):
        assert fed(data, pieces)[0] == whole


def test_the_tricky_console_equals_the_tool_on_the_file(tmp_path):
    path = tmp_path / "tricky.log"
    path.write_bytes(TRICKY)
    assert [as_tool_record(r) for r in fed(TRICKY, [5])[0]] == tool_records(path)


def test_a_step_ended_by_a_cr_is_handed_on_before_its_line_feed():
    console = bootrom.Console()
    assert console.feed(b"10:00:02.500 DLM,[BOOTROM] 10") == []
    first = console.feed(b"%\rDLM,[BOOTROM] 5")
    assert [(r.line, r.time, r.submatches) for r in first] == [(1, "10:00:02.500", ("BOOTROM", "10%"))]
    second = console.feed(b"0%\r")
    assert [(r.line, r.time, r.submatches) for r in second] == [(1, "10:00:02.500", ("BOOTROM", "50%"))]
    assert console.feed(b"\n") == [] and console.close() == []


def test_exact_lines_equal_the_tools_exact_records(corpus):
    path = corpus("download", 3000, 11)
    records, _ = fed(path.read_bytes(), [333], lines="exact")
    assert [as_tool_record(r) for r in records] == tool_records(path, "--lines", "exact")
    # A CR stays in an exact line: a redrawn progress line is one line, as for parse.
    text = b"DLM,[a.bin] 5%\rDLM,[a.bin] OK\n"
    exact = fed(text, [4], lines="exact")[0]
    assert [r.submatches for r in exact] == [r.submatches for r in bootrom.parse(text)]
    assert [r.submatches for r in fed(text, [4])[0]] == [("a.bin", "5%"), ("a.bin", "OK")]


@pytest.mark.parametrize("settings,times", [
    ({}, ["10:00:01"]),
    ({"prefix": "none"}, []),
    ({"prefix": r"<(?<time>\d+)> "}, ["17"]),
])
def test_prefix_is_read_as_the_tool_reads_it(settings, times):
    # A line keeps a stamp its prefix does not take off, and then matches no pattern.
    text = b"10:00:01 DLM,DEEPSLEEP IN\n<17> DLM,DEEPSLEEP OUT\n"
    assert [r.time for r in fed(text, [5], **settings)[0]] == times


@pytest.mark.parametrize("settings,message", [({"lines": "grep"}, "lines: 'grep'"),
                                              ({"prefix": "(["}, "not a valid regular expression")])
def test_bad_settings_are_refused(settings, message):
    with pytest.raises(ValueError, match=message):
        bootrom.Console(**settings)


def test_trouble_is_listed_and_the_stream_goes_on():
    broken = "DLM,DEEPSLEEP IN\n".encode("utf-16-le")
    utf16 = b"\xff\xfe" + broken + b"\x00\xd8" + "\nDLM,DEEPSLEEP OUT\n".encode("utf-16-le")
    records, problems = fed(utf16, [3])
    assert [r.type for r in records] == [bootrom.MessageType.DeepSleepEnter,
                                         bootrom.MessageType.DeepSleepLeave]
    assert [(line, byte) for line, byte, _ in problems] == [(2, 2 + len(broken))]
    assert "U+FFFD" in problems[0][2]

    records, problems = fed(b"x" * 100 + b"\nDLM,DEEPSLEEP IN\n", [7], max_line=50)
    assert [r.line for r in records] == [2]
    assert problems == [(1, None, "line longer than 50 bytes, skipped")]


def test_a_closed_console_takes_nothing_more():
    console = bootrom.Console()
    console.feed(b"DLM,DEEPSLEEP IN")
    assert [r.line for r in console.close()] == [1]
    assert console.close() == []
    with pytest.raises(ValueError, match="closed"):
        console.feed(b"\n")
