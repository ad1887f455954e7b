#!/usr/bin/env bash
# Set-up, build, then the main job: a host loads the maintenance module and drives it
# through its whole life cycle.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "${KELS_JOBS:-$(nproc)}"

bin=build/default/bin
echo "=== wex2-host: the module's life cycle"
"$bin/wex2-host" "$bin/$(cd "$bin" && ls libkels_maintenance.so 2>/dev/null || echo kels_maintenance.dll)"
if [ -x "$bin/bootrom-classify" ]; then
  echo "=== bootrom-classify: a sample console capture"
  "$bin/bootrom-classify" examples/console-firmware-download.log
  echo "=== bootrom-classify: a capture as a terminal program writes it (CRLF, time stamps, redrawn progress)"
  head -3 examples/captures/iso-8601.log | cat -A
  "$bin/bootrom-classify" examples/captures/iso-8601.log
  echo "=== bootrom-classify --report: did the sample's firmware download work?"
  # The page first (the tool says where it went), then the text report to end with.
  "$bin/bootrom-classify" --report html --output build/default/download-report.html \
    examples/console-firmware-download.log
  "$bin/bootrom-classify" --report examples/console-firmware-download.log
fi
