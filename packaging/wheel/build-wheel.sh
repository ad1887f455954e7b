#!/usr/bin/env bash
# Builds the wheel of the Python package bootrom from a CMake build, offline, into a
# folder: the package is installed (component python) into a staging folder, laid beside
# pyproject.toml and setup.py, and built with Debian's python3-build without isolation.
#
#   packaging/wheel/build-wheel.sh build/default dist/   # dist/bootrom-1.1.0-cp311-...whl
#   python3 -m venv --system-site-packages venv && venv/bin/pip install dist/bootrom-*.whl
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
python=/usr/bin/python3

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --component python >/dev/null
package=$(dirname "$(find "$stage/root" -path '*/bootrom/__init__.py' -print -quit)")
[[ -f $package/__init__.py ]] || { echo "$0: no package bootrom installed from $build" >&2; exit 1; }
mkdir "$stage/src"
cp -r "$package" "$stage/src/bootrom"
cp "$here/pyproject.toml" "$here/setup.py" "$stage/src/"
sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" >"$stage/src/VERSION"
[[ -s $stage/src/VERSION ]] || { echo "$0: no project version in $build/CMakeCache.txt" >&2; exit 1; }
cd "$stage/src"
"$python" -m build --no-isolation --wheel --outdir "$out" . >"$stage/build.log" 2>&1 ||
  { cat "$stage/build.log" >&2; exit 1; }
ls "$out"/bootrom-*.whl
