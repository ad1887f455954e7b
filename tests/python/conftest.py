"""What the Python package's tests share: the tool and the sample captures, generated
captures, and the tool's own records read back from its text output (which escapes every
byte that is not printable ASCII, so the texts come back exactly)."""

import os
import re
import subprocess
from pathlib import Path

import pytest

TOOL = os.environ["BOOTROM_CLASSIFY"]
EXAMPLES = Path(os.environ["BOOTROM_EXAMPLES"])
SAMPLE = EXAMPLES / "console-firmware-download.log"

_RECORD = re.compile(
    rb'(\d+): (?:(.*?) )?(MessageType_\w+)((?: "(?:[^"\\]|\\.)*")*)(?: \[(ok|failed|ok,failed)\])?')
_QUOTED = re.compile(rb'"((?:[^"\\]|\\.)*)"')
_ESCAPE = re.compile(rb"\\(x[0-9a-fA-F]{2}|.)")
_SIMPLE = {b'"': b'"', b"\\": b"\\", b"r": b"\r", b"t": b"\t", b"n": b"\n"}


def _unescape(text):
    return _ESCAPE.sub(
        lambda m: bytes([int(m[1][1:], 16)]) if m[1][:1] == b"x" else _SIMPLE[m[1]], text)


def run_tool(*arguments):
    return subprocess.run([TOOL, *map(str, arguments)], capture_output=True, check=False)


def tool_records(path, *options):
    """The tool's records of one file as (line, time, type name, submatches as bytes,
    succeeded, failed)."""
    done = run_tool("--format", "text", "--color", "never", *options, path)
    assert done.returncode in (0, 1), done.stderr
    records = []
    for line in done.stdout.splitlines():
        m = _RECORD.fullmatch(line)
        assert m, line
        flags = (m[5] or b"").split(b",")
        records.append((int(m[1]), m[2] and m[2].decode(), m[3].decode(),
                        tuple(_unescape(s) for s in _QUOTED.findall(m[4])),
                        b"ok" in flags, b"failed" in flags))
    return records


def as_tool_record(record, with_line=True):
    """A package record in the form of tool_records."""
    return (record.line if with_line else None, record.time, record.type_name,
            tuple(s.encode("utf-8", "surrogateescape") for s in record.submatches),
            record.succeeded, record.failed)


def console_captures():
    """The sample captures of console mode: time-stamp forms, CRs, terminal controls,
    UTF-16, a UTF-8 mark, gzip."""
    names = sorted(p for p in (EXAMPLES / "captures").iterdir()
                   if p.suffix in (".log", ".gz") and p.is_file())
    return [SAMPLE, *names, *sorted((EXAMPLES / "captures" / "report").glob("*.log"))]


@pytest.fixture(scope="session")
def corpus(tmp_path_factory):
    """corpus(kind, size, seed): a generated console's path (bootrom_corpus_writer)."""
    folder = tmp_path_factory.mktemp("corpus")

    def make(kind, size, seed):
        path = folder / f"{kind}-{size}-{seed}.log"
        if not path.exists():
            subprocess.run([os.environ["BOOTROM_CORPUS_WRITER"], kind, str(size), str(seed),
                            str(path)], check=True)
        return path

    return make


def pytest_configure(config):
    config.addinivalue_line("markers", "cluster: runs a Dask cluster of worker processes")


def pytest_collection_modifyitems(items):
    # Dask's worker processes inherit the preloaded sanitizer runtime; not run that way.
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        skip = pytest.mark.skip(reason="Dask clusters are not run under AddressSanitizer")
        for item in items:
            if "cluster" in item.keywords:
                item.add_marker(skip)
