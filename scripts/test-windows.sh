#!/usr/bin/env bash
# The Windows leg: cross-compiles the 32-bit Windows build (preset "windows", Debian's
# mingw-w64) and runs the whole suite under Wine through ctest; then makes the zip (cpack)
# and runs its tools from where it was unpacked, in a fresh Wine prefix of their own
# (packaging/check-unpacked.sh). Installs what it needs first (as root), like
# scripts/setup.sh.
#
#   scripts/test-windows.sh                set up, build, test
#   scripts/test-windows.sh -R windows\.   the same, with these arguments for ctest
#   KELS_JOBS=4 scripts/test-windows.sh    jobs for the build and ctest (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

# wine32 is an i386 package: dpkg must know that architecture before it can be installed.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "the i386 architecture is missing; add it with: sudo dpkg --add-architecture i386" >&2
    exit 1
  fi
  dpkg --add-architecture i386
  apt-get update -qq
fi
scripts/setup.sh g++-mingw-w64-i686 libz-mingw-w64-dev googletest wine wine32

jobs=${KELS_JOBS:-$(nproc)}
start=$SECONDS
echo "=== windows: build and test"

# One Wine prefix of our own, 32-bit, and the same environment as the ctest preset.
export WINEPREFIX=$PWD/build/wine-prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
mkdir -p "$WINEPREFIX"
wine_log=build/wine.log

# A persistent wineserver and the prefix's services, started here with their input and
# output away from ours: otherwise Wine's background processes inherit ctest's pipes and
# ctest waits for them forever, and every test pays for starting Wine afresh.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
wineserver -p </dev/null >"$wine_log" 2>&1 || true  # fails only when one already runs
wineboot -i </dev/null >>"$wine_log" 2>&1
# A program that crashes (a death test's child may) just ends, without Wine's debugger.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
  </dev/null >>"$wine_log" 2>&1 || true

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs" "$@"

# The zip as a user meets it: unpacked into an empty folder and run there, in a new
# 32-bit prefix that holds nothing of ours and with nothing of ours on any path.
echo "=== windows: the zip, unpacked, in a fresh prefix"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
rm -f build/windows/kels-maintenance-*-win32.zip
(cd build/windows && cpack -G ZIP >cpack.log) || { cat build/windows/cpack.log; exit 1; }
zip=$PWD/build/windows/kels-maintenance-$version-win32.zip
checker=$PWD/packaging/check-unpacked.sh
unpacked=$(mktemp -d)
fresh_prefix=$unpacked/wine-prefix
stop_fresh_wine() {
  WINEPREFIX=$fresh_prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$unpacked"
  stop_wine
}
trap stop_fresh_wine EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
top=$unpacked/kels-maintenance-$version-win32
clean_env=(env -i PATH=/usr/bin:/bin HOME="$unpacked" WINEPREFIX="$fresh_prefix" WINEARCH=win32
  WINEDEBUG=-all WINEDLLOVERRIDES="$WINEDLLOVERRIDES")
"${clean_env[@]}" wineboot -i </dev/null >>"$wine_log" 2>&1
(cd "$unpacked" && "${clean_env[@]}" KELS_RUN=wine "$checker" \
  "$top/bin" "$top/bin/kels_maintenance.dll" "$top/examples" "$version")
echo "zip: $(basename "$zip"); bin/ holds: $(cd "$top/bin" && echo *)"
echo "=== windows: passed in $((SECONDS - start)) s"
