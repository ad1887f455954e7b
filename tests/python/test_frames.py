"""pandas frames of records and of a report's files, and the package without pandas."""

import os
import subprocess
import sys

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
