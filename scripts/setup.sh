#!/usr/bin/env bash
# Installs the Debian packages the build needs, once. Run as root it installs what is
# missing; otherwise it prints the exact install line and fails.
set -euo pipefail

packages=(cmake ninja-build g++ clang-format clang-tidy libboost1.81-dev libgtest-dev libgmock-dev
  libbenchmark-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libsqlite3-dev libssl-dev sqlite3
  binutils python3 clang
  libclang-rt-14-dev chromium chromium-driver python3-selenium python3-pyte socat
  python3-jsonschema python3-dev pybind11-dev python3-pytest python3-pandas python3-serial
  python3-dask python3-distributed python3-junitparser python3-lxml python3-build python3-venv
  python3-pip python3-setuptools python3-wheel mypy
  dpkg-dev fakeroot lintian groff bash-completion)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
