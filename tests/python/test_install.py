"""The package as cmake --install lays it out, imported away from the build tree."""

import os
import subprocess
import sys
from pathlib import Path

from conftest import SAMPLE


def test_the_installed_package_imports_and_classifies(tmp_path):
    build = os.environ["BOOTROM_BUILD_DIR"]
    env = dict(os.environ, DESTDIR=str(tmp_path / "root"))
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", build, "--component", "python"],
                   env=env, check=True, capture_output=True)
    [package] = (tmp_path / "root").rglob("bootrom/__init__.py")
    code = ("import bootrom, sys; print(bootrom.__file__); "
            "print(len(bootrom.classify_file(sys.argv[1])), bootrom.report(sys.argv[1]).verdict)")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(package.parent.parent)
    done = subprocess.run([sys.executable, "-c", code, str(SAMPLE)], cwd=tmp_path, env=env,
                          capture_output=True, text=True, check=True)
    where, result = done.stdout.splitlines()
    assert Path(where).is_relative_to(tmp_path / "root")
    assert result == "22 succeeded"
