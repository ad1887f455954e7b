#!/usr/bin/env bash
# Set-up, build, and every test: the native build, then the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, then the legs
# that need a toolchain of their own (fuzzing, Windows), and the package leg (the .deb
# built, checked with lintian, unpacked and run; the Windows leg does the same with the
# zip). The lint leg (formatting,
# clang-tidy, layers) goes first: it is the fastest. Exits 0 only when all pass.
#
#   ./test.sh                  every leg
#   ./test.sh asan windows     only these legs
#   ./test.sh lint             formatting, clang-tidy and the layer check only
#   ./test.sh package          the Debian package only
#   KELS_JOBS=4 ./test.sh      jobs for every build and ctest (default: nproc)
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
export KELS_JOBS=${KELS_JOBS:-$(nproc)}
jobs=$KELS_JOBS

leg() {
  local preset=$1
  echo "=== $preset: build and test"
  local start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "=== $preset: passed in $((SECONDS - start)) s"
}

# A leg of its own script. A missing script fails the run: "all legs passed" must not
# count a leg that never ran.
script_leg() {
  local script=scripts/test-$1.sh
  if [ ! -x "$script" ]; then
    echo "leg $1: $script is missing or not executable" >&2
    exit 1
  fi
  local start=$SECONDS
  "$script"
  echo "=== $1: leg done in $((SECONDS - start)) s"
}

legs=(lint default asan tsan fuzz windows package)
[ $# -gt 0 ] && legs=("$@")
for preset in "${legs[@]}"; do
  case $preset in
    default | asan | tsan) leg "$preset" ;;
    lint | fuzz | windows | package) script_leg "$preset" ;;
    *) echo "unknown leg: $preset (lint, default, asan, tsan, fuzz, windows, package)" >&2; exit 2 ;;
  esac
done
echo "all legs passed in $SECONDS s"
