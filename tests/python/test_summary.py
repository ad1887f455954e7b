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
