"""classify_file and report over files: the tool's records, the tool's report byte for byte
(and as parsed objects), its exit status, and its troubles as exceptions."""

import gzip
import json

import pytest

import bootrom
from conftest import EXAMPLES, SAMPLE, as_tool_record, console_captures, run_tool, tool_records

REPORT_CAPTURES = sorted((EXAMPLES / "captures" / "report").glob("*.log"))


@pytest.mark.parametrize("path", console_captures(), ids=lambda p: p.name)
def test_classify_file_gives_the_tools_records(path):
    assert [as_tool_record(r) for r in bootrom.classify_file(path)] == tool_records(path)


def test_classify_file_is_the_same_in_any_number_of_jobs(corpus):
    path = corpus("field", 60000, 5)  # several batches of 1 MiB
    one = bootrom.classify_file(path, jobs=1)
    assert len(one) > 1000
    assert bootrom.classify_file(str(path), jobs=3) == one


@pytest.mark.parametrize("paths", [[SAMPLE], REPORT_CAPTURES, [SAMPLE, *REPORT_CAPTURES]],
                         ids=["sample", "report-captures", "all"])
def test_report_is_the_tools_json_report(paths):
    tool = run_tool("--report", "json", *paths)
    report = bootrom.report(paths)
    # The same bytes, and so the same document, verdicts and exit status.
    assert report.text.encode() == tool.stdout
    assert report == json.loads(tool.stdout)
    assert report.exit_status == tool.returncode == report["exit_status"]
    assert report.verdict == report["verdict"]


# Sessions are read from the report's file as asked for, found by its layout: names that
# look like that layout, quotes, braces, escapes and bytes that are not UTF-8 must not
# move a session's bounds; no session and one session are edges of the array.
LAYOUT_NAMES = ['x\n    },\n    {', '"    }"', "\\    }\\", "]\n  ],", "\x1b]0;owned\x07}",
                "caf\xe9 \xff\xfe}", "\x9b2J\x9d0;t\x9c"]


def download(name, outcome):
    return (f"DLM,------------ Download Mode ------------\n"
            f"DLM,///Upload '/fw/{name}'. Do not cut power.///\n"
            f"DLM,[{name}] {outcome}\n").encode("latin-1")


@pytest.mark.parametrize("content", [
    b"no download here\n",
    download("main.bin", "Upgrading complete"),
    b"".join(download(name, outcome) for name in LAYOUT_NAMES
             for outcome in ("35%", "Checksum NOK, retrying", "Upgrading complete")),
], ids=["no-session", "one-session", "layout-names"])
def test_report_sessions_are_the_tools_whatever_they_hold(tmp_path, content):
    capture = tmp_path / "capture.log"
    capture.write_bytes(content)
    tool = run_tool("--report", "json", capture)
    report = bootrom.report(capture)
    assert report.text.encode("utf-8", "surrogateescape") == tool.stdout
    assert report == json.loads(tool.stdout.decode("utf-8", "surrogateescape"))
    expected = json.loads(tool.stdout.decode("utf-8", "surrogateescape"))["sessions"]
    assert list(report["sessions"]) == expected
    assert report["sessions"][-1:] == expected[-1:]
    if expected:
        assert report["sessions"][-1] == expected[-1]
    with pytest.raises(IndexError):
        report["sessions"][len(expected)]


def test_report_takes_one_path_alone():
    assert bootrom.report(SAMPLE) == bootrom.report([SAMPLE])


def test_a_missing_file_is_file_not_found_with_the_tools_message(tmp_path):
    missing = tmp_path / "no-such.log"
    tool = run_tool(missing)
    with pytest.raises(FileNotFoundError) as raised:
        bootrom.classify_file(missing)
    assert f"bootrom-classify: {raised.value.strerror}\n".encode() == tool.stderr
    assert raised.value.filename == str(missing)

    with pytest.raises(FileNotFoundError) as raised:
        bootrom.report([SAMPLE, missing])
    # The report of the rest is kept, as the tool writes it.
    assert raised.value.report.text.encode() == run_tool("--report", "json", SAMPLE, missing).stdout
    assert raised.value.report.exit_status == 2


def test_a_folder_is_an_os_error(tmp_path):
    with pytest.raises(OSError) as raised:
        bootrom.classify_file(tmp_path)
    assert not isinstance(raised.value, (FileNotFoundError, bootrom.CaptureError))
    assert str(tmp_path) in str(raised.value)


def test_a_cut_gzip_capture_is_a_capture_error_with_what_came_before(tmp_path):
    whole = gzip.compress(SAMPLE.read_bytes() * 50)
    cut = tmp_path / "cut.log.gz"
    cut.write_bytes(whole[: len(whole) * 2 // 3])
    tool = run_tool(cut)
    with pytest.raises(bootrom.CaptureError) as raised:
        bootrom.classify_file(cut)
    error = raised.value
    assert f"bootrom-classify: {error}\n".encode() == tool.stderr
    expected = tool_records_of_output(tool.stdout)
    assert 0 < len(error.records) == len(expected)
    assert [r.line for r in error.records] == expected
    assert error.problems == [(str(cut), None, str(error))]

    with pytest.raises(bootrom.CaptureError) as raised:
        bootrom.report(cut)
    assert raised.value.report.text.encode() == run_tool("--report", "json", cut).stdout


def tool_records_of_output(stdout):
    return [int(line.split(b":", 1)[0]) for line in stdout.splitlines()]
