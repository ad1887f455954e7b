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


def test_the_wheel_installs_into_a_fresh_venv_and_works_there(tmp_path):
    # Built offline from the build tree, installed by pip into a venv that sees Debian's
    # packages, and run with nothing of the build tree on the path.
    source = Path(__file__).resolve().parents[2]
    subprocess.run([source / "packaging" / "wheel" / "build-wheel.sh",
                    os.environ["BOOTROM_BUILD_DIR"], tmp_path / "dist"],
                   check=True, capture_output=True)
    [wheel] = (tmp_path / "dist").glob("bootrom-*.whl")
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv],
                   check=True, capture_output=True)
    subprocess.run([venv / "bin" / "pip", "install", "--no-index", "--no-deps", wheel],
                   check=True, capture_output=True)
    code = ("import bootrom, sys; print(bootrom.__file__); print(bootrom.__version__); "
            "live = bootrom.LiveReport(); live.feed(open(sys.argv[1], 'rb').read()); "
            "print(live.close().exit_status, bootrom.report(sys.argv[1]).verdict)")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    away = tmp_path / "elsewhere"
    away.mkdir()
    done = subprocess.run([venv / "bin" / "python", "-c", code, str(SAMPLE)], cwd=away,
                          env=env, capture_output=True, text=True, check=True)
    where, version, result = done.stdout.splitlines()
    assert Path(where).is_relative_to(venv)
    tool = subprocess.run([os.environ["BOOTROM_CLASSIFY"], "--version"], capture_output=True,
                          text=True, check=True)
    assert tool.stdout.split()[1] == version
    assert result == "0 succeeded"
