#!/usr/bin/env bash
# The package leg: builds the Debian package from the default preset's build (cpack),
# checks it with lintian (no error, no warning), unpacks it with dpkg-deb -x into a
# temporary folder and runs the tools from there (packaging/check-unpacked.sh), with a
# bare environment and nothing of the build tree loaded. The Windows zip is checked the
# same way by the Windows leg (scripts/test-windows.sh).
#
#   scripts/test-package.sh            (or ./test.sh package)
#   KELS_JOBS=4 scripts/test-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${KELS_JOBS:-$(nproc)}
start=$SECONDS
root=$PWD
echo "=== package: build, lintian, run unpacked"

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
rm -f build/default/kels-maintenance_*.deb
(cd build/default && cpack -G DEB >cpack.log) || { cat build/default/cpack.log; exit 1; }
deb=build/default/kels-maintenance_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }
echo "made $deb"

# Errors and warnings fail; tags of the information level (I:) are shown only.
status=0
lintian -I --fail-on error,warning "$deb" >build/default/lintian.txt 2>&1 || status=$?
grep -v -e '^N:' -e '^running with root privileges' build/default/lintian.txt || true
if [ $status -ne 0 ]; then
  echo "package: lintian found errors or warnings (above), exit $status" >&2
  exit 1
fi
echo "lintian: no error, no warning"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
usr=$tmp/root/usr
module=$(find "$usr/lib" -name libkels_maintenance.so)

# The run paths are relative to the files, and every library they load is the package's
# own or the system's: nothing under this checkout.
for f in "$usr"/bin/* "$(dirname "$module")"/*.so; do
  runpath=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ $runpath == '$ORIGIN'* ]] || { echo "package: $f has run path '$runpath'" >&2; exit 1; }
  if ldd "$f" | grep -F "$root"; then
    echo "package: $f loads libraries of the build tree" >&2
    exit 1
  fi
done
echo "run paths relative; no library of the build tree loaded"

# The manual pages render without a warning.
for page in "$usr"/share/man/man1/*.1.gz; do
  if zcat "$page" | groff -ww -z -man 2>&1 | grep .; then
    echo "package: groff warns about $page" >&2
    exit 1
  fi
done
echo "manual pages render without warnings"

cd "$tmp"
env -i PATH=/usr/bin:/bin HOME="$tmp" LC_ALL=C.UTF-8 \
  "$root/packaging/check-unpacked.sh" "$usr/bin" "$module" \
  "$usr/share/doc/kels-maintenance/examples" "$version"
echo "=== package: passed in $((SECONDS - start)) s"
