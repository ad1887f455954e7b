"""The package's type information: the extension's stubs agree with the extension as
built (mypy's stubtest), and a caller's code typed against the package checks."""

import os
import subprocess
import textwrap
from pathlib import Path

import pytest

import bootrom

PYTHON = "/usr/bin/python3"
ALLOWLIST = Path(__file__).with_name("stubtest_allowlist.txt")
mypy = pytest.importorskip("mypy", reason="Debian's mypy (scripts/setup.sh installs it)")


def test_stubs_agree_with_the_extension(tmp_path):
    done = subprocess.run([PYTHON, "-m", "mypy.stubtest", "--mypy-config-file", os.devnull,
                           "--allowlist", str(ALLOWLIST), "bootrom._bootrom"],
                          capture_output=True, text=True, cwd=tmp_path, check=False)
    assert done.returncode == 0, done.stdout + done.stderr


def test_a_callers_code_is_checked_against_the_package(tmp_path):
    package = Path(bootrom.__file__).parent
    assert (package / "py.typed").exists()
    good = tmp_path / "good.py"
    good.write_text(textwrap.dedent("""\
        import bootrom
        live = bootrom.LiveReport()
        live.feed(b"line\\n")
        junit: bytes = live.close().report("junit")
        status: int = live.exit_status
        names = [r.type_name for r in live.records if r.line is not None]
        """))
    bad = tmp_path / "bad.py"
    bad.write_text("import bootrom\ntext: str = bootrom.LiveReport().report('json')\n")
    env = {**os.environ, "MYPYPATH": str(package.parent)}

    def check(path):
        return subprocess.run([PYTHON, "-m", "mypy", "--cache-dir", str(tmp_path / "cache"),
                               "--ignore-missing-imports", str(path)], capture_output=True,
                              text=True, env=env, cwd=tmp_path, check=False)
    checked = check(good)
    assert checked.returncode == 0, checked.stdout
    refused = check(bad)
    assert refused.returncode == 1 and "incompatible types" in refused.stdout.lower()
