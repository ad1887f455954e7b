"""bootrom.summary and bootrom.merge against the tool: the same bytes as
bootrom-classify --summary json, and merges of any partition equal the whole."""
import json
import random
import subprocess

import pytest

import bootrom
from conftest import TOOL, console_captures


@pytest.fixture
def sample_captures():
    return console_captures()


def tool_summary(paths):
    return subprocess.run([TOOL, "--summary", "json", "--", *map(str, paths)],
                          capture_output=True, text=True).stdout


def test_summary_is_the_tools_json(sample_captures):
    summary = bootrom.summary(sample_captures)
    assert summary.text == tool_summary(sample_captures)
    assert summary.exit_status == summary["exit_status"]
    assert summary["totals"]["captures"] == len(sample_captures)


def test_merge_of_any_partition_is_the_whole(sample_captures):
    whole = bootrom.summary(sample_captures)
    rng = random.Random(5)
    for _ in range(5):
        parts = [[] for _ in range(rng.randint(1, 4))]
        for path in sample_captures:
            rng.choice(parts).append(path)
        summaries = [bootrom.summary(part) for part in parts if part]
        rng.shuffle(summaries)
        # As Summary objects, as dicts and as text alike.
        mixed = [s if i % 3 == 0 else dict(s) if i % 3 == 1 else s.text
                 for i, s in enumerate(summaries)]
        assert bootrom.merge(mixed).text == whole.text


def test_a_capture_with_other_content_cannot_be_merged(tmp_path):
    capture = tmp_path / "visit.log"
    capture.write_text("DLM,Download Mode Version 3.14\nDLM,[BOOTROM] Verify OK\n")
    first = bootrom.summary([capture])
    capture.write_text("DLM,Download Mode Version 3.14\n")
    second = bootrom.summary([capture])
    assert json.loads(bootrom.merge([first, first]).text)["totals"]["captures"] == 1
    with pytest.raises(bootrom.MergeError, match="both hold .*visit.log"):
        bootrom.merge([first, second])


def test_a_missing_capture_is_named(tmp_path, sample_captures):
    with pytest.raises(FileNotFoundError) as caught:
        bootrom.summary([sample_captures[0], tmp_path / "missing.log"])
    assert caught.value.summary["unreadable"][0]["name"].endswith("missing.log")


@pytest.mark.parametrize("run", ["--summary", "--report"])
def test_a_folder_is_read_as_the_tools_r_reads_it(tmp_path, run):
    # Nested, with a name that looks like an option, beside a file named on its own.
    folder = tmp_path / "-fleet"
    (folder / "week-2").mkdir(parents=True)
    captures = console_captures()
    for i, capture in enumerate(captures[:4]):
        (folder / ("week-2" if i % 2 else "") / f"{i}-{capture.name}").write_bytes(
            capture.read_bytes())
    lone = captures[4]
    ours = (bootrom.summary if run == "--summary" else bootrom.report)([folder, lone])
    tool = subprocess.run([TOOL, run, "json", f"--recursive={folder}", "--", str(lone)],
                          capture_output=True, text=True)
    assert json.loads(tool.stdout)["inputs" if run == "--report" else "totals"]
    assert ours == json.loads(tool.stdout)


def test_a_damaged_capture_among_many_gives_the_summary_with_its_problems(tmp_path):
    good = console_captures()
    damaged = tmp_path / "cut.log.gz"
    damaged.write_bytes((good[0].parent / "captures" / "archived-iso-8601.log.gz")
                        .read_bytes()[:-20])
    paths = [*good, damaged]
    summary = bootrom.summary(paths)
    tool = subprocess.run([TOOL, "--summary", "json", "--", *map(str, paths)],
                          capture_output=True, text=True)
    assert (summary.text, summary.exit_status) == (tool.stdout, tool.returncode)
    assert summary.exit_status == 2
    assert [name for name, _, _ in summary.problems] == [str(damaged)]
    assert summary["totals"]["captures"] == len(good)
