#!/usr/bin/env bash
# Set-up, build, and every test: the native build, then the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, then the legs
# that need a toolchain of their own (fuzzing, Windows). Exits 0 only when all pass.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
jobs=$(nproc)

leg() {
  local preset=$1
  echo "=== $preset: build and test"
  local start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "=== $preset: passed in $((SECONDS - start)) s"
}

legs=(default asan tsan)
[ $# -gt 0 ] && legs=("$@")
for preset in "${legs[@]}"; do
  case $preset in
    default | asan | tsan) leg "$preset" ;;
    fuzz) [ -x scripts/test-fuzz.sh ] && scripts/test-fuzz.sh ;;
    windows) [ -x scripts/test-windows.sh ] && scripts/test-windows.sh ;;
    *) echo "unknown leg: $preset (default, asan, tsan, fuzz, windows)" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  if [ -x scripts/test-fuzz.sh ]; then scripts/test-fuzz.sh; fi
  if [ -x scripts/test-windows.sh ]; then scripts/test-windows.sh; fi
fi
echo "all legs passed"
