#!/usr/bin/env bash
# Installs the Debian packages the build needs, once. Run as root it installs what is
# missing; otherwise it prints the exact install line and fails.
set -euo pipefail

packages=(cmake ninja-build g++ clang-format clang-tidy libboost1.81-dev libgtest-dev libgmock-dev
  libbenchmark-dev libcli11-dev nlohmann-json3-dev zlib1g-dev libsqlite3-dev libssl-dev sqlite3
  binutils python3 clang
  libclang-rt-14-dev chromium chromium-driver python3-selenium python3-pyte socat
  python3-jsonschema python3-dev pybind11-dev python3-pytest python3-pandas python3-serial
  python3-dask python3-distributed python3-junitparser python3-lxml python3-pyflakes
  python3-build python3-venv python3-pip python3-setuptools python3-wheel mypy
  dpkg-dev fakeroot lintian groff bash-completion re2c ripgrep)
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

# Another set-up or an unattended upgrade may hold the package manager's locks: wait for
# them a bounded time, saying so, rather than fail at once.
lock_wait_seconds=${KELS_APT_LOCK_WAIT:-600}
lock_held() { grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$1"; }
# apt-get update waits for no lock on its own (DPkg::Lock::Timeout covers dpkg's only).
update_log=$(mktemp)
trap 'rm -f "$update_log"' EXIT
waited=0
until apt-get update -qq 2>"$update_log"; do
  if ! lock_held "$update_log" || [ "$waited" -ge "$lock_wait_seconds" ]; then
    cat "$update_log" >&2
    exit 1
  fi
  [ "$waited" -eq 0 ] && echo "waiting up to ${lock_wait_seconds} s for the package lists' lock" >&2
  sleep 5
  waited=$((waited + 5))
done
echo "waiting up to ${lock_wait_seconds} s for the package manager's lock if it is held" >&2
apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" install -y -qq "${missing[@]}"
