"""pandas frames of records and of a report's files, and the package without pandas."""

import os
import subprocess
import sys

import pytest

import bootrom
from conftest import EXAMPLES, SAMPLE


def test_records_frame_has_a_row_for_each_record():
    records = bootrom.classify_file(EXAMPLES / "captures" / "tio-typescript.log")
    frame = bootrom.records_frame(records)
    assert list(frame["line"]) == [r.line for r in records]
    assert list(frame["type"]) == [r.type_name for r in records]
    assert frame["type"].dtype == "category"
    assert frame["time"].notna().all() and frame["seconds"].is_monotonic_increasing
    assert bootrom.records_frame([]).empty


@pytest.mark.parametrize("capture, counts_from", [
    ("iso-8601.log", "epoch"), ("syslog.log", "epoch_year_unknown"), ("kernel.log", "boot"),
    ("time-of-day.log", "midnight"), ("../console-firmware-download.log", None),
])
def test_records_frame_says_what_seconds_count_from(capture, counts_from):
    frame = bootrom.records_frame(bootrom.classify_file(EXAMPLES / "captures" / capture))
    assert not frame.empty
    if counts_from is None:
        assert frame["seconds_from"].isna().all() and frame["seconds"].isna().all()
    else:
        assert set(frame["seconds_from"]) == {counts_from}
    assert list(frame["seconds_from"].cat.categories) == [
        "epoch", "epoch_year_unknown", "boot", "midnight"]


def test_files_frame_has_a_row_for_each_file_of_each_session():
    report = bootrom.report([SAMPLE, *sorted((EXAMPLES / "captures" / "report").glob("*.log"))])
    frame = bootrom.files_frame(report)
    files = [(s["input"], s["verdict"], f["path"], f["outcome"], len(f["attempts"]))
             for s in report["sessions"] for f in s["files"]]
    assert list(zip(frame["input"], frame["session_verdict"], frame["path"], frame["outcome"],
                    frame["attempts"])) == files
    assert "failed" in set(frame["outcome"]) and "ok" in set(frame["outcome"])


def test_the_package_imports_without_pandas():
    # pandas made unimportable: the import works, a frame says what it needs.
    code = ("import sys; sys.modules['pandas'] = None\n"
            "import bootrom\n"
            "assert bootrom.parse('DLM,DEEPSLEEP IN')\n"
            "try:\n    bootrom.records_frame([])\n"
            "except ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=os.environ, check=True)
    assert "need pandas" in done.stdout


def test_summary_frame_has_a_row_for_each_capture(tmp_path):
    damaged = tmp_path / "cut.log.gz"
    damaged.write_bytes((EXAMPLES / "captures" / "archived-iso-8601.log.gz").read_bytes()[:-20])
    paths = [SAMPLE, *sorted((EXAMPLES / "captures" / "report").glob("*.log")), damaged]
    summary = bootrom.summary(paths)
    frame = bootrom.summary_frame(summary)
    assert list(frame["name"]) == [c["name"] for c in summary["captures"]]
    assert str(damaged) not in set(frame["name"]) and len(frame) == len(paths) - 1
    assert frame["last_verdict"].dtype == "category"
    assert {"succeeded", "failed"} <= set(frame["last_verdict"])
    failed = frame[frame["last_verdict"] == "failed"]
    assert all("/fw/engine/panel/ui.bin" in files for files in failed["failed_files"])
    # The summary lists its captures in its own order: match them by name.
    records = {str(p): len(bootrom.classify_file(p)) for p in paths[:-1]}
    assert dict(zip(frame["name"], frame["records"])) == records
